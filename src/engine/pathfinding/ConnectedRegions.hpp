#pragma once

#include "engine/pathfinding/GridPoint.hpp"
#include "engine/pathfinding/StaticGrid.hpp"

#include <cstdint>
#include <vector>

namespace Engine::Pathfinding {

/// Labels the regions of walkable cells joined by orthogonal steps. When diagonal steps may not cut corners,
/// a diagonal step can always be replaced by two orthogonal ones, so these regions are exactly what a search
/// can reach: two walkable cells have a path between them if and only if they share a region.
///
/// Labelling works on runs of walkable cells read from the row bitsets, so it costs about one operation per
/// run rather than per cell. Storage grows to the largest grid seen and is then reused.
class ConnectedRegions {
public:
    /// Labels `grid` as it is now; call again after cells change.
    void Label(const StaticGrid& grid);

    /// Region of a cell: 0 for a blocked cell or one off the grid, else a number from 1 up.
    int RegionAt(int x, int y) const;
    int RegionAt(GridPoint p) const { return RegionAt(p.x, p.y); }
    int RegionCount() const { return _regionCount; }

    /// Whether a search from `start` can reach `end`. The start itself need not be walkable (a search leaves
    /// it through its walkable orthogonal neighbours); the end must be.
    bool CanReach(GridPoint start, GridPoint end) const;

private:
    struct Run {
        int begin;  // first cell
        int end;    // one past the last cell
        int label;
    };
    int Find(int run);

    int _width = 0;
    int _height = 0;
    int _regionCount = 0;
    std::vector<Run> _runs;
    std::vector<int> _rowStart;  // index of the first run of each row, plus one past the last row
    std::vector<int> _parent;
};

} // namespace Engine::Pathfinding
