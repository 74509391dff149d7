#pragma once

#include "engine/pathfinding/ConnectedRegions.hpp"
#include "engine/pathfinding/JumpPointSearch.hpp"
#include "engine/pathfinding/StaticGrid.hpp"
#include "engine/runtime/Object.hpp"
#include "game/board/GameConstants.hpp"
#include "game/board/GridPoint.hpp"
#include "game/board/HasBorderResult.hpp"
#include "game/board/LevelsConfigs.hpp"
#include "game/board/PathCheckUnitsPair.hpp"

#include <array>
#include <map>
#include <memory>
#include <vector>

class PathGridDebug;
class Unit;
class UnitInBush;

/// The board's walkability for one level and every zombie-human path over it, plus the wall and unit tests
/// that line drawing uses. Walkability only ever decreases; every change recomputes all paths before
/// returning. A zombie may step to any of its 8 neighbours that is walkable, diagonally only between two
/// walkable cells; its own cell is never tested, the human's must be walkable.
class UnitsPathChecker {
public:
    using UnitList = std::vector<Engine::Ref<Unit>>;
    using UnitInBushList = std::vector<Engine::Ref<UnitInBush>>;

    static constexpr float COUNT_LINE_BORDER_CELLS_IGNORED = 1.25f;
    static constexpr float LINE_MIN_LENGTH_TO_IGNORE_BORDER_CELLS = 4.0f;

    /// The lists are shared with the level, not copied. Wall points off the board are skipped. `debug` may be
    /// null; it must outlive the checker otherwise.
    UnitsPathChecker(const LevelConfig& levelConfig, std::shared_ptr<const UnitList> units,
                     std::shared_ptr<const UnitInBushList> unitsInBush, PathGridDebug* debug);
    UnitsPathChecker(const UnitsPathChecker&) = delete;
    UnitsPathChecker& operator=(const UnitsPathChecker&) = delete;

    /// Pre-placed wall at `pos`: (true, wall id) or (false, -1). With ignoreLineBorders the cells within 1.25 of
    /// either end of a wall longer than 4 read as free. Drawn lines are never reported.
    HasBorderResult HasBorder(GridPoint pos, bool ignoreLineBorders) const;
    /// (true, 0) when `pos` lies in the 3 x 2 block (x - 1..x + 1, y..y + 1) of a visible unit or a bush.
    HasBorderResult HasUnit(GridPoint pos) const;

    /// Blocks a drawn line's cells (the line and its four shifted copies) and recomputes every path.
    void SetNotWalkable(GridPoint startPoint, GridPoint endPoint);
    void ReCalculatePaths();
    /// Pairs every hidden unit with every visible unit of the other kind and recomputes every path.
    void DiscoverHiddenUnits();

    std::vector<PathCheckUnitsPair> pathsResult;

    const Engine::Pathfinding::StaticGrid& SearchGrid() const { return searchGrid; }
    /// Id of the wall covering a cell, -1 for none (and off the board).
    int ObstacleIdAt(int x, int y) const;
    /// Searches run by the last recomputation: one per zombie point with a human it can reach; pairs known to
    /// be apart need none.
    int LastSearchCount() const { return _lastSearchCount; }

private:
    void BlockWall(int id, int x, int y, int x2, int y2);
    void RefreshDebug();

    using ObstaclesMatrix = std::array<std::array<int, GameConstants::GridH>, GameConstants::GridW>;

    std::unique_ptr<ObstaclesMatrix> obstaclesMatrix;
    std::map<int, LevelLineObstacleConfig> obstacleIdToObstacleConfig;
    Engine::Pathfinding::StaticGrid searchGrid;
    Engine::Pathfinding::JumpPointSearch _search;
    Engine::Pathfinding::ConnectedRegions _regions;
    std::shared_ptr<const UnitList> _units;
    std::shared_ptr<const UnitInBushList> _unitsInBush;
    PathGridDebug* _debug;
    int _lastSearchCount = 0;
    // Scratch of ReCalculatePaths, kept so that a recomputation allocates nothing once warmed up.
    std::vector<GridPoint> _ends;
    std::vector<std::vector<GridPoint>*> _outputs;
    std::vector<char> _done;
};
