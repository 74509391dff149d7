/*
 * Keeps one level's walls and walkability and works out which zombies can reach which humans. The
 * constructor rasterises the walls into two tables, a walkability grid for the searches and a
 * matrix of wall ids for line drawing, then pairs the visible units. Drawing a line or revealing
 * hidden units changes the grid or the pair list and ends in ReCalculatePaths, which refreshes the
 * path of every pair. Cells only ever turn unwalkable, so a board cannot be reset and a new one
 * has to be built.
 */
#include "game/board/PathBoard.hpp"

#include "game/board/Utils.hpp"

#include <cmath>
#include <cstdint>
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

// The block is three columns wide and two rows high, with the unit in the middle of the lower row:
// a unit at (5, 5) covers x 4..6 and y 5..6.
bool InBlock(GridPoint pos, GridPoint at)
{
    // In 64 bits: a unit's point comes from level data, and at the ends of the int range at + 1 overflows.
    const std::int64_t dx = std::int64_t{pos.x} - at.x;
    const std::int64_t dy = std::int64_t{pos.y} - at.y;
    return dx >= -1 && dx <= 1 && dy >= 0 && dy <= 1;
}

// Copies both points into the pair, so a search needs no lookup in the unit list. Path stays unset
// until ReCalculatePaths runs.
void AddPair(const std::vector<BoardUnit>& units, int zombie, int human, std::vector<PathBoard::Pair>& pairs)
{
    PathBoard::Pair pair;
    pair.Zombie = zombie;
    pair.Human = human;
    pair.ZombiePoint = units[static_cast<std::size_t>(zombie)].Point;
    pair.HumanPoint = units[static_cast<std::size_t>(human)].Point;
    pairs.push_back(std::move(pair));
}

} // namespace

// _search is built from _grid, so _grid has to stay declared before it in the class.
PathBoard::PathBoard(const std::vector<LevelLineObstacleConfig>& walls, std::vector<BoardUnit> units)
    : _obstacles(std::make_unique<ObstaclesMatrix>()), _walls(walls),
      _grid(GameConstants::GridW, GameConstants::GridH), _search(_grid), _units(std::move(units))
{
    for (auto& column : *_obstacles) {
        column.fill(-1);
    }
    // Ids start at 1 so that a positive cell value means a wall and id - 1 is its index in _walls.
    int id = 1;
    for (const LevelLineObstacleConfig& wall : _walls) {
        BlockWall(id, wall.StartX, wall.StartY, wall.EndX, wall.EndY);
        // A slanted wall is laid a second time one row higher under the same id: (2, 2) to (4, 4)
        // also blocks (2, 3) to (4, 5). Horizontal and vertical walls stay one cell thick.
        if (wall.StartX != wall.EndX && wall.StartY != wall.EndY) {
            BlockWall(id, wall.StartX, RowAbove(wall.StartY), wall.EndX, RowAbove(wall.EndY));
        }
        ++id;
    }
    const int count = static_cast<int>(_units.size());
    for (int z = 0; z < count; ++z) {
        const BoardUnit& zombie = _units[static_cast<std::size_t>(z)];
        if (!zombie.Zombie || zombie.Hidden) {
            continue;
        }
        for (int h = 0; h < count; ++h) {
            const BoardUnit& human = _units[static_cast<std::size_t>(h)];
            if (!human.Zombie && !human.Hidden) {
                AddPair(_units, z, h, _pairs);
            }
        }
    }
    ReCalculatePaths();
}

PathBoard::PathBoard(const LevelConfig& level) : PathBoard(level.Obstacles, UnitsOf(level)) {}

std::vector<BoardUnit> PathBoard::UnitsOf(const LevelConfig& level)
{
    std::vector<BoardUnit> units;
    for (const UnitConfig& unit : level.Units) {
        units.push_back({{unit.X, unit.Y}, unit.Zombie, false, false});
    }
    if (level.UnitsInBushsFeatureConfig) {
        for (const UnitConfig& unit : level.UnitsInBushsFeatureConfig->HiddenUnits) {
            // Hidden units go last, so the indexes of the visible ones match their positions in
            // level.Units.
            units.push_back({{unit.X, unit.Y}, unit.Zombie, true, false});
        }
    }
    return units;
}

// Grid and id matrix are written together, so a cell with a wall id is never walkable. Where two
// walls cross, the later call overwrites the id.
void PathBoard::BlockWall(int id, int x, int y, int x2, int y2)
{
    // Level data is not trusted to stay on the board: points off it are skipped, never written.
    Utils::SetLineBetweenTwoPointsOnBoard(x, y, x2, y2, [&](int px, int py) {
        _grid.SetWalkableAt(px, py, false);
        (*_obstacles)[px][py] = id;
    });
}

HasBorderResult PathBoard::HasBorder(GridPoint pos, bool ignoreLineBorders) const
{
    if (!OnBoard(pos)) {
        return {false, -1};
    }
    const int v = (*_obstacles)[pos.x][pos.y];
    if (ignoreLineBorders && v >= 1) {
        const LevelLineObstacleConfig& wall = _walls[static_cast<std::size_t>(v - 1)];
        // Strictly longer than 4: a wall from (5, 5) to (9, 5) keeps its tips. One from (5, 5) to
        // (12, 5) has length 7, so (6, 5), at distance 1, reads as free, while (7, 5), at distance
        // 2, is still a hit.
        if (Distance(wall.StartX, wall.StartY, wall.EndX, wall.EndY) > LINE_MIN_LENGTH_TO_IGNORE_BORDER_CELLS) {
            if (Distance(wall.StartX, wall.StartY, pos.x, pos.y) < COUNT_LINE_BORDER_CELLS_IGNORED) {
                return {false, -1};
            }
            if (Distance(wall.EndX, wall.EndY, pos.x, pos.y) < COUNT_LINE_BORDER_CELLS_IGNORED) {
                return {false, -1};
            }
        }
    }
    // A free cell holds -1, so a miss gives the id -1 without a separate case.
    return {v > 0, v};
}

HasBorderResult PathBoard::HasUnit(GridPoint pos) const
{
    if (!OnBoard(pos)) {
        return {false, -1};
    }
    for (const BoardUnit& unit : _units) {
        if (InBlock(pos, unit.Point)) {
            return {true, 0};
        }
    }
    return {false, -1};
}

// Only the grid changes, not the id matrix. That is why a drawn line stops zombies but is not seen
// by HasBorder.
void PathBoard::SetNotWalkable(GridPoint startPoint, GridPoint endPoint)
{
    Utils::SetLineWithDethBetweenTwoPointsOnBoard(startPoint.x, startPoint.y, endPoint.x, endPoint.y,
                                                  [&](int x, int y) { _grid.SetWalkableAt(x, y, false); });
    ReCalculatePaths();
}

void PathBoard::ReCalculatePaths()
{
    // One labelling of the board answers every pair that cannot meet. The others are searched once per
    // zombie point, towards all of its reachable humans at the same time.
    _regions.Label(_grid);
    _lastSearchCount = 0;
    _done.assign(_pairs.size(), 0);
    // Every path has to exist before the loop below takes its address. From here on _pairs must
    // not grow, because _outputs points into its elements.
    for (Pair& pair : _pairs) {
        if (!pair.Path) {
            pair.Path.emplace();
        }
    }
    for (std::size_t i = 0; i < _pairs.size(); ++i) {
        if (_done[i] != 0) {
            continue;
        }
        const GridPoint start = _pairs[i].ZombiePoint;
        _ends.clear();
        _outputs.clear();
        // Gathers all open pairs that start at the same point, so zombies sharing a point share
        // one search too. Starting at i is enough, since every earlier pair is already done.
        for (std::size_t j = i; j < _pairs.size(); ++j) {
            Pair& pair = _pairs[j];
            if (_done[j] != 0 || pair.ZombiePoint != start) {
                continue;
            }
            _done[j] = 1;
            if (_regions.CanReach(start, pair.HumanPoint)) {
                // _ends and _outputs are filled in step: the path to _ends[k] belongs in
                // _outputs[k].
                _ends.push_back(pair.HumanPoint);
                _outputs.push_back(&*pair.Path);
            } else {
                // An old path has to be dropped here, otherwise hasPath() would stay true after a
                // line cut the two apart.
                pair.Path->clear();
            }
        }
        if (!_ends.empty()) {
            _search.FindPaths(start, _ends, _outputs);
            // Two zombies at different points with two reachable humans each make four pairs but
            // only two searches.
            ++_lastSearchCount;
        }
    }
}

void PathBoard::DiscoverHiddenUnits()
{
    const int count = static_cast<int>(_units.size());
    // A snapshot from before the loop, because Hidden is cleared along the way. Reading the live
    // flag would pair a hidden zombie with a human revealed just before it; with the snapshot, two
    // units that were both hidden are not paired.
    std::vector<char> visible(_units.size());
    for (int i = 0; i < count; ++i) {
        visible[static_cast<std::size_t>(i)] = _units[static_cast<std::size_t>(i)].Hidden ? 0 : 1;
    }
    for (int hidden = 0; hidden < count; ++hidden) {
        BoardUnit& unit = _units[static_cast<std::size_t>(hidden)];
        // Empty bushes are skipped and stay hidden. Revealed units fail this test on a second
        // call, so no pair is added twice.
        if (!unit.Hidden || unit.Empty) {
            continue;
        }
        for (int other = 0; other < count; ++other) {
            const BoardUnit& partner = _units[static_cast<std::size_t>(other)];
            if (visible[static_cast<std::size_t>(other)] == 0 || partner.Zombie == unit.Zombie) {
                continue;
            }
            // The zombie index goes first in a pair, whichever of the two was hidden.
            if (unit.Zombie) {
                AddPair(_units, hidden, other, _pairs);
            } else {
                AddPair(_units, other, hidden, _pairs);
            }
        }
        unit.Hidden = false;
    }
    ReCalculatePaths();
}

// Gives the raw id, including for wall tips that HasBorder can report as free.
int PathBoard::ObstacleIdAt(int x, int y) const { return OnBoard({x, y}) ? (*_obstacles)[x][y] : -1; }
