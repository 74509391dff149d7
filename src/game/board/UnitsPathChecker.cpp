#include "game/board/UnitsPathChecker.hpp"

#include "game/board/PathGridDebug.hpp"
#include "game/board/Unit.hpp"
#include "game/board/UnitInBush.hpp"
#include "game/board/Utils.hpp"

#include <cmath>
#include <limits>

namespace {

bool OnBoard(GridPoint p) { return p.x >= 0 && p.y >= 0 && p.x < GameConstants::GridW && p.y < GameConstants::GridH; }

double Distance(int x, int y, int x2, int y2)
{
    const double dx = double(x2) - x;
    const double dy = double(y2) - y;
    return std::sqrt(dx * dx + dy * dy);
}

// One row up without overflowing at the top of the int range; such a row is far off the board anyway.
int RowAbove(int y) { return y == std::numeric_limits<int>::max() ? y : y + 1; }

bool InBlock(GridPoint pos, const UnitConfig& at)
{
    return (pos.x == at.X - 1 || pos.x == at.X || pos.x == at.X + 1) && (pos.y == at.Y || pos.y == at.Y + 1);
}

} // namespace

UnitsPathChecker::UnitsPathChecker(const LevelConfig& levelConfig, std::shared_ptr<const UnitList> units,
                                   std::shared_ptr<const UnitInBushList> unitsInBush, PathGridDebug* debug)
    : obstaclesMatrix(std::make_unique<ObstaclesMatrix>()),
      searchGrid(GameConstants::GridW, GameConstants::GridH), _search(searchGrid),
      _units(units ? std::move(units) : std::make_shared<const UnitList>()),
      _unitsInBush(unitsInBush ? std::move(unitsInBush) : std::make_shared<const UnitInBushList>()), _debug(debug)
{
    if (_debug != nullptr) {
        _debug->Init(levelConfig);
    }
    for (auto& column : *obstaclesMatrix) {
        column.fill(-1);
    }
    int id = 1;
    for (const LevelLineObstacleConfig& wall : levelConfig.Obstacles) {
        obstacleIdToObstacleConfig[id] = wall;
        BlockWall(id, wall.StartX, wall.StartY, wall.EndX, wall.EndY);
        if (wall.StartX != wall.EndX && wall.StartY != wall.EndY) {
            BlockWall(id, wall.StartX, RowAbove(wall.StartY), wall.EndX, RowAbove(wall.EndY));
        }
        ++id;
    }
    for (const Engine::Ref<Unit>& zombie : *_units) {
        if (!zombie || !zombie->Zombie()) {
            continue;
        }
        for (const Engine::Ref<Unit>& human : *_units) {
            if (human && !human->Zombie()) {
                pathsResult.emplace_back(zombie.Get(), human.Get());
            }
        }
    }
    ReCalculatePaths();
    RefreshDebug();
}

void UnitsPathChecker::BlockWall(int id, int x, int y, int x2, int y2)
{
    // Level data is not trusted to stay on the board: points off it are skipped, never written.
    Utils::SetLineBetweenTwoPointsOnBoard(x, y, x2, y2, [&](int px, int py) {
        searchGrid.SetWalkableAt(px, py, false);
        (*obstaclesMatrix)[px][py] = id;
    });
}

HasBorderResult UnitsPathChecker::HasBorder(GridPoint pos, bool ignoreLineBorders) const
{
    if (!OnBoard(pos)) {
        return {false, -1};
    }
    const int v = (*obstaclesMatrix)[pos.x][pos.y];
    if (ignoreLineBorders && v >= 1) {
        const LevelLineObstacleConfig& wall = obstacleIdToObstacleConfig.at(v);
        if (Distance(wall.StartX, wall.StartY, wall.EndX, wall.EndY) > LINE_MIN_LENGTH_TO_IGNORE_BORDER_CELLS) {
            if (Distance(wall.StartX, wall.StartY, pos.x, pos.y) < COUNT_LINE_BORDER_CELLS_IGNORED) {
                return {false, -1};
            }
            if (Distance(wall.EndX, wall.EndY, pos.x, pos.y) < COUNT_LINE_BORDER_CELLS_IGNORED) {
                return {false, -1};
            }
        }
    }
    return {v > 0, v};
}

HasBorderResult UnitsPathChecker::HasUnit(GridPoint pos) const
{
    if (!OnBoard(pos)) {
        return {false, -1};
    }
    for (const Engine::Ref<Unit>& unit : *_units) {
        if (const Unit* u = unit.Get(); u != nullptr && InBlock(pos, u->UnitConfig())) {
            return {true, 0};
        }
    }
    for (const Engine::Ref<UnitInBush>& bush : *_unitsInBush) {
        if (const UnitInBush* b = bush.Get(); b != nullptr && InBlock(pos, b->UnitConfig())) {
            return {true, 0};
        }
    }
    return {false, -1};
}

void UnitsPathChecker::SetNotWalkable(GridPoint startPoint, GridPoint endPoint)
{
    Utils::SetLineWithDethBetweenTwoPointsOnBoard(startPoint.x, startPoint.y, endPoint.x, endPoint.y,
                                                  [&](int x, int y) { searchGrid.SetWalkableAt(x, y, false); });
    ReCalculatePaths();
    if (_debug != nullptr) {
        _debug->Lines.push_back({startPoint.x, startPoint.y, endPoint.x, endPoint.y});
        RefreshDebug();
    }
}

void UnitsPathChecker::ReCalculatePaths()
{
    // One labelling of the board answers every pair that cannot meet. The others are searched once per
    // zombie point, towards all of its reachable humans at the same time.
    _regions.Label(searchGrid);
    _lastSearchCount = 0;
    _done.assign(pathsResult.size(), 0);
    for (PathCheckUnitsPair& pair : pathsResult) {
        if (!pair.Path) {
            pair.Path.emplace();
        }
    }
    for (std::size_t i = 0; i < pathsResult.size(); ++i) {
        if (_done[i] != 0) {
            continue;
        }
        const GridPoint start = pathsResult[i].ZombiePoint;
        _ends.clear();
        _outputs.clear();
        for (std::size_t j = i; j < pathsResult.size(); ++j) {
            PathCheckUnitsPair& pair = pathsResult[j];
            if (_done[j] != 0 || pair.ZombiePoint != start) {
                continue;
            }
            _done[j] = 1;
            if (_regions.CanReach(start, pair.HumanPoint)) {
                _ends.push_back(pair.HumanPoint);
                _outputs.push_back(&*pair.Path);
            } else {
                pair.Path->clear();
            }
        }
        if (!_ends.empty()) {
            _search.FindPaths(start, _ends, _outputs);
            ++_lastSearchCount;
        }
    }
}

void UnitsPathChecker::DiscoverHiddenUnits()
{
    for (const Engine::Ref<UnitInBush>& bush : *_unitsInBush) {
        Unit* hidden = bush ? bush->HiddenUnit() : nullptr;
        if (hidden == nullptr) {
            continue;
        }
        for (const Engine::Ref<Unit>& unit : *_units) {
            Unit* u = unit.Get();
            if (u == nullptr || u->Zombie() == hidden->Zombie()) {
                continue;
            }
            if (hidden->Zombie()) {
                pathsResult.emplace_back(hidden, u);
            } else {
                pathsResult.emplace_back(u, hidden);
            }
        }
    }
    ReCalculatePaths();
    RefreshDebug();
}

int UnitsPathChecker::ObstacleIdAt(int x, int y) const
{
    return OnBoard({x, y}) ? (*obstaclesMatrix)[x][y] : -1;
}

void UnitsPathChecker::RefreshDebug()
{
    if (_debug != nullptr) {
        _debug->Recalculate(pathsResult, searchGrid);
    }
}
