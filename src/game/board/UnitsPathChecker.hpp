#pragma once

#include "engine/pathfinding/StaticGrid.hpp"
#include "engine/runtime/Object.hpp"
#include "game/board/GridPoint.hpp"
#include "game/board/HasBorderResult.hpp"
#include "game/board/LevelsConfigs.hpp"
#include "game/board/PathBoard.hpp"
#include "game/board/PathCheckUnitsPair.hpp"

#include <memory>
#include <vector>

class PathGridDebug;
class Unit;
class UnitInBush;

/// The level's path checker over its unit and bush components: the rules are PathBoard's, run on the units'
/// configured grid points (a hidden unit stands on its bush's point); this layer names the units of each pair
/// and keeps the debug view current.
class UnitsPathChecker {
public:
    using UnitList = std::vector<Engine::Ref<Unit>>;
    using UnitInBushList = std::vector<Engine::Ref<UnitInBush>>;

    static constexpr float COUNT_LINE_BORDER_CELLS_IGNORED = PathBoard::COUNT_LINE_BORDER_CELLS_IGNORED;
    static constexpr float LINE_MIN_LENGTH_TO_IGNORE_BORDER_CELLS = PathBoard::LINE_MIN_LENGTH_TO_IGNORE_BORDER_CELLS;

    /// The lists are shared with the level, not copied; the units and bushes in them when the checker is made
    /// are the ones it knows (units already destroyed are left out). Wall points off the board are skipped.
    /// `debug` may be null; it must outlive the checker otherwise.
    UnitsPathChecker(const LevelConfig& levelConfig, std::shared_ptr<const UnitList> units,
                     std::shared_ptr<const UnitInBushList> unitsInBush, PathGridDebug* debug);
    ~UnitsPathChecker();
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

    /// One entry per pair of the board, in its order, with the units' components.
    std::vector<PathCheckUnitsPair> pathsResult;

    const PathBoard& Board() const { return *_board; }
    const Engine::Pathfinding::StaticGrid& SearchGrid() const { return _board->SearchGrid(); }
    /// Id of the wall covering a cell, -1 for none (and off the board).
    int ObstacleIdAt(int x, int y) const { return _board->ObstacleIdAt(x, y); }
    int LastSearchCount() const { return _board->LastSearchCount(); }

private:
    /// Brings pathsResult up to the board's pairs: new pairs appended, every path copied.
    void TakePairs();
    void RefreshDebug();

    std::shared_ptr<const UnitList> _units;
    std::shared_ptr<const UnitInBushList> _unitsInBush;
    PathGridDebug* _debug;
    std::vector<Engine::Ref<Unit>> _pieces;  // the unit of each of the board's units; empty for an empty bush
    std::unique_ptr<PathBoard> _board;
};
