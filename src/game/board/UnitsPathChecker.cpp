/*
 * Turns the level's units and bushes into plain records for a PathBoard, and turns the board's
 * index pairs back into pairs of unit components in pathsResult. The constructor fills the records
 * and _pieces in step, so an index used by the board is also an index into _pieces. Each call that
 * changes the board is followed by TakePairs, so the copied paths match the board's before the
 * debug view reads them.
 */
#include "game/board/UnitsPathChecker.hpp"

#include "game/board/PathGridDebug.hpp"
#include "game/board/Unit.hpp"
#include "game/board/UnitInBush.hpp"

UnitsPathChecker::UnitsPathChecker(const LevelConfig& levelConfig, std::shared_ptr<const UnitList> units,
                                   std::shared_ptr<const UnitInBushList> unitsInBush, PathGridDebug* debug)
    : _units(units ? std::move(units) : std::make_shared<const UnitList>()),
      _unitsInBush(unitsInBush ? std::move(unitsInBush) : std::make_shared<const UnitInBushList>()), _debug(debug)
{
    if (_debug != nullptr) {
        _debug->Init(levelConfig);
    }
    std::vector<BoardUnit> records;
    for (const Engine::Ref<Unit>& unit : *_units) {
        if (const Unit* u = unit.Get()) {
            // Record and piece are pushed together and a destroyed unit adds neither; skipping
            // just one would shift every later index.
            records.push_back({{u->UnitConfig().X, u->UnitConfig().Y}, u->Zombie(), false, false});
            _pieces.push_back(unit);
        }
    }
    for (const Engine::Ref<UnitInBush>& bush : *_unitsInBush) {
        if (const UnitInBush* b = bush.Get()) {
            Unit* hidden = b->HiddenUnit();
            // The point comes from the bush, the kind from the unit inside. An empty bush still
            // gets a record, matched by an empty ref in _pieces.
            records.push_back({{b->UnitConfig().X, b->UnitConfig().Y}, hidden != nullptr && hidden->Zombie(), true,
                               hidden == nullptr});
            _pieces.push_back(hidden != nullptr ? Engine::RefTo(*hidden) : Engine::Ref<Unit>());
        }
    }
    _board = std::make_unique<PathBoard>(levelConfig.Obstacles, std::move(records));
    TakePairs();
    RefreshDebug();
}

UnitsPathChecker::~UnitsPathChecker() = default;

HasBorderResult UnitsPathChecker::HasBorder(GridPoint pos, bool ignoreLineBorders) const
{
    return _board->HasBorder(pos, ignoreLineBorders);
}

HasBorderResult UnitsPathChecker::HasUnit(GridPoint pos) const { return _board->HasUnit(pos); }

void UnitsPathChecker::SetNotWalkable(GridPoint startPoint, GridPoint endPoint)
{
    _board->SetNotWalkable(startPoint, endPoint);
    TakePairs();
    if (_debug != nullptr) {
        _debug->Lines.push_back({startPoint.x, startPoint.y, endPoint.x, endPoint.y});
        RefreshDebug();
    }
}

void UnitsPathChecker::ReCalculatePaths()
{
    _board->ReCalculatePaths();
    TakePairs();
}

void UnitsPathChecker::DiscoverHiddenUnits()
{
    _board->DiscoverHiddenUnits();
    TakePairs();
    RefreshDebug();
}

void UnitsPathChecker::TakePairs()
{
    const std::vector<PathBoard::Pair>& pairs = _board->Pairs();
    // Entries already present keep their units and points: with 2 entries and 5 pairs, only
    // indexes 2 to 4 are appended.
    for (std::size_t i = pathsResult.size(); i < pairs.size(); ++i) {
        const PathBoard::Pair& pair = pairs[i];
        PathCheckUnitsPair& added = pathsResult.emplace_back(_pieces[static_cast<std::size_t>(pair.Zombie)].Get(),
                                                             _pieces[static_cast<std::size_t>(pair.Human)].Get());
        added.ZombiePoint = pair.ZombiePoint;
        added.HumanPoint = pair.HumanPoint;
    }
    // Old pairs need their paths copied too, since a new line can change them.
    for (std::size_t i = 0; i < pairs.size() && i < pathsResult.size(); ++i) {
        pathsResult[i].Path = pairs[i].Path;
    }
}

void UnitsPathChecker::RefreshDebug()
{
    if (_debug != nullptr) {
        _debug->Recalculate(pathsResult, _board->SearchGrid());
    }
}
