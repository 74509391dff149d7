#pragma once

#include "engine/pathfinding/ConnectedRegions.hpp"
#include "engine/pathfinding/JumpPointSearch.hpp"
#include "engine/pathfinding/StaticGrid.hpp"
#include "game/board/GameConstants.hpp"
#include "game/board/GridPoint.hpp"
#include "game/board/HasBorderResult.hpp"
#include "game/board/LevelsConfigs.hpp"

#include <array>
#include <memory>
#include <optional>
#include <vector>

/// A unit as the path rules see it.
struct BoardUnit {
    GridPoint Point;
    bool Zombie = false;
    /// In a bush: it covers its block for line drawing like any unit, and is paired once the bushes open.
    bool Hidden = false;
    /// A bush that hides nobody: it covers its block and is never paired.
    bool Empty = false;
};

/// The path rules of one level on plain data: the walls, the walkability (which only ever decreases), the
/// units, every zombie-human pair with its last path, and the wall and unit tests that line drawing uses.
/// Every change recomputes all paths before returning. A zombie may step to any of its 8 neighbours that is
/// walkable, diagonally only between two walkable cells; its own cell is never tested, the human's must be
/// walkable.
class PathBoard {
public:
    static constexpr float COUNT_LINE_BORDER_CELLS_IGNORED = 1.25f;
    static constexpr float LINE_MIN_LENGTH_TO_IGNORE_BORDER_CELLS = 4.0f;

    /// One zombie and one human (indexes into Units()), with the last answer to whether the zombie reaches it.
    struct Pair {
        int Zombie = -1;
        int Human = -1;
        GridPoint ZombiePoint;
        GridPoint HumanPoint;
        /// Jump points from the zombie's point to the human's; none until the first search, empty when the
        /// last search found no path.
        std::optional<std::vector<GridPoint>> Path;

        bool hasPath() const { return Path.has_value() && !Path->empty(); }
    };

    /// Wall ids are 1-based positions in `walls`; where walls share a cell the later one keeps it, and wall
    /// points off the board are skipped. Pairs every visible zombie with every visible human, zombies outer,
    /// both in the order of `units`, and computes every path.
    PathBoard(const std::vector<LevelLineObstacleConfig>& walls, std::vector<BoardUnit> units);
    /// A level's walls and units; its hidden units follow the visible ones.
    explicit PathBoard(const LevelConfig& level);
    PathBoard(const PathBoard&) = delete;
    PathBoard& operator=(const PathBoard&) = delete;

    /// The level's Units, then its hidden units (Hidden set).
    static std::vector<BoardUnit> UnitsOf(const LevelConfig& level);

    /// Pre-placed wall at `pos`: (true, wall id) or (false, -1). With ignoreLineBorders the cells within 1.25 of
    /// either end of a wall longer than 4 read as free. Drawn lines are never reported.
    HasBorderResult HasBorder(GridPoint pos, bool ignoreLineBorders) const;
    /// (true, 0) when `pos` lies in the 3 x 2 block (x - 1..x + 1, y..y + 1) of any unit, hidden or not.
    HasBorderResult HasUnit(GridPoint pos) const;

    /// Blocks a drawn line's cells (the line and its four shifted copies) and recomputes every path.
    void SetNotWalkable(GridPoint startPoint, GridPoint endPoint);
    void ReCalculatePaths();
    /// Pairs every hidden unit with every unit of the other kind that was visible before, hidden units in
    /// order and each with the visible ones in order; they are visible from then on. Recomputes every path.
    void DiscoverHiddenUnits();

    const std::vector<BoardUnit>& Units() const { return _units; }
    const std::vector<Pair>& Pairs() const { return _pairs; }
    const Engine::Pathfinding::StaticGrid& SearchGrid() const { return _grid; }
    /// Id of the wall covering a cell, -1 for none (and off the board).
    int ObstacleIdAt(int x, int y) const;
    /// Searches run by the last recomputation: one per zombie point with a human it can reach; pairs known to
    /// be apart need none.
    int LastSearchCount() const { return _lastSearchCount; }

private:
    void BlockWall(int id, int x, int y, int x2, int y2);

    using ObstaclesMatrix = std::array<std::array<int, GameConstants::GridH>, GameConstants::GridW>;

    std::unique_ptr<ObstaclesMatrix> _obstacles;
    std::vector<LevelLineObstacleConfig> _walls;  // by id - 1
    Engine::Pathfinding::StaticGrid _grid;
    Engine::Pathfinding::JumpPointSearch _search;
    Engine::Pathfinding::ConnectedRegions _regions;
    std::vector<BoardUnit> _units;
    std::vector<Pair> _pairs;
    int _lastSearchCount = 0;
    // Scratch of ReCalculatePaths, kept so that a recomputation allocates nothing once warmed up.
    std::vector<GridPoint> _ends;
    std::vector<std::vector<GridPoint>*> _outputs;
    std::vector<char> _done;
};
