#include "levels/LevelBoard.hpp"

#include "engine/runtime/Runtime.hpp"
#include "game/board/Unit.hpp"
#include "game/board/UnitInBush.hpp"

#include <fmt/format.h>

#include <string>

namespace LevelTool {

LevelBoard::LevelBoard(Engine::Runtime& runtime, const LevelConfig& level) : _level(level)
{
    // Only a unit's record and kind matter to the rules; the game's Init sets both, so the pieces are plain
    // objects without pictures. Units are never mirrored here, which the rules do not see either.
    auto makeUnit = [&](const UnitConfig& config, const std::string& name) -> Unit& {
        Engine::ObjectRef object = runtime.CreateObject(name);
        _objects.push_back(object);
        Unit& unit = object->AddComponent<Unit>();
        unit.Init(config, config.Zombie ? "zombie" : "human", config.Zombie, false);
        return unit;
    };
    for (std::size_t i = 0; i < level.Units.size(); ++i) {
        _units->push_back(Engine::RefTo(makeUnit(level.Units[i], fmt::format("u{}", i))));
    }
    if (level.HasHiddenUnits()) {
        const auto& hidden = level.UnitsInBushsFeatureConfig->HiddenUnits;
        for (std::size_t k = 0; k < hidden.size(); ++k) {
            Unit& unit = makeUnit(hidden[k], fmt::format("h{}", k));
            unit.Hide();
            _hidden.push_back(Engine::RefTo(unit));
            Engine::ObjectRef object = runtime.CreateObject(fmt::format("bush{}", k));
            _objects.push_back(object);
            UnitInBush& bush = object->AddComponent<UnitInBush>();
            bush.Init(hidden[k], "bush", &unit);
            _bushes->push_back(Engine::RefTo(bush));
        }
    }
    _board = NewChecker();
}

LevelBoard::~LevelBoard()
{
    _board.reset();
    for (Engine::ObjectRef& object : _objects) {
        if (Engine::GameObject* o = object.Get()) {
            o->Destroy();
        }
    }
}

std::unique_ptr<UnitsPathChecker> LevelBoard::NewChecker() const
{
    return std::make_unique<UnitsPathChecker>(_level, _units, _bushes, nullptr);
}

LineRules::CheckObstacleHandler LevelBoard::ObstacleTest() const
{
    const UnitsPathChecker* board = _board.get();
    return [board](GridPoint pos, bool ignoreLineBorders) { return board->HasBorder(pos, ignoreLineBorders); };
}

LineRules::CheckUnitHandler LevelBoard::UnitTest() const
{
    const UnitsPathChecker* board = _board.get();
    return [board](GridPoint pos) { return board->HasUnit(pos); };
}

bool LevelBoard::OpensBushesAt(int linesUsed) const
{
    return HasHiddenUnits() && _level.UnitsInBushsFeatureConfig->UncoverLineNum == linesUsed;
}

bool LevelBoard::BushesCanOpen() const
{
    if (!HasHiddenUnits()) {
        return false;
    }
    const int at = _level.UnitsInBushsFeatureConfig->UncoverLineNum;
    return at >= 1 && at <= _level.LineCount;
}

std::string LevelBoard::UnitName(const Unit* unit) const
{
    for (std::size_t i = 0; i < _units->size(); ++i) {
        if ((*_units)[i].Get() == unit) {
            return fmt::format("u{}", i);
        }
    }
    for (std::size_t k = 0; k < _hidden.size(); ++k) {
        if (_hidden[k].Get() == unit) {
            return fmt::format("h{}", k);
        }
    }
    return "?";
}

bool PlayState::CutOff() const
{
    for (const PathCheckUnitsPair& pair : Checker->pathsResult) {
        if (pair.hasPath()) {
            return false;
        }
    }
    return true;
}

void PlayLine(const LevelBoard& board, PlayState& state, const LevelLineObstacleConfig& line)
{
    state.Checker->SetNotWalkable({line.StartX, line.StartY}, {line.EndX, line.EndY});
    ++state.LinesUsed;
    if (board.OpensBushesAt(state.LinesUsed)) {
        state.Checker->DiscoverHiddenUnits();
        state.BushesOpen = true;
    }
}

PlayState Play(const LevelBoard& board, const std::vector<LevelLineObstacleConfig>& lines)
{
    PlayState state;
    state.Checker = board.NewChecker();
    for (const LevelLineObstacleConfig& line : lines) {
        PlayLine(board, state, line);
    }
    return state;
}

} // namespace LevelTool
