/*
 * Splits each row of the grid into runs of adjacent walkable cells and joins runs that touch
 * between rows in a union-find, so that each run ends up with a region number. Label has to run
 * first, and again after the grid changes, because the queries read only the stored runs. CanReach
 * then compares the region numbers that RegionAt looks up.
 */
#include "engine/pathfinding/ConnectedRegions.hpp"

#include <bit>

namespace Engine::Pathfinding {

void ConnectedRegions::Label(const StaticGrid& grid)
{
    _width = grid.Width();
    _height = grid.Height();
    _runs.clear();
    _parent.clear();
    _rowStart.assign(static_cast<std::size_t>(_height) + 1, 0);
    const int words = grid.RowWords();
    int previousBegin = 0;
    for (int y = 0; y < _height; ++y) {
        const int rowBegin = static_cast<int>(_runs.size());
        _rowStart[y] = rowBegin;
        const std::uint64_t* row = grid.Row(y);
        int x = 0;
        while (x < _width) {
            // Find the next walkable cell, then the next blocked one after it (bits past the width are 0).
            int w = x >> 6;
            std::uint64_t bits = row[w] & (~std::uint64_t{0} << (x & 63));
            while (bits == 0 && ++w < words) {
                bits = row[w];
            }
            if (bits == 0) {
                break;
            }
            const int begin = w * 64 + std::countr_zero(bits);
            if (begin >= _width) {
                break;
            }
            std::uint64_t gaps = ~row[w] & (~std::uint64_t{0} << (begin & 63));
            while (gaps == 0 && ++w < words) {
                gaps = ~row[w];
            }
            const int end = w * 64 + std::countr_zero(gaps);
            const int index = static_cast<int>(_runs.size());
            _runs.push_back({begin, end, 0});
            _parent.push_back(index);
            x = end;
        }
        // Join each run with the runs of the row below that share a column with it; both lists are sorted.
        const int rowEnd = static_cast<int>(_runs.size());
        int below = previousBegin;
        for (int r = rowBegin; r < rowEnd; ++r) {
            // A run is passed over only when it ends at or before this run's start. One that
            // reaches further stays current, as it may touch the next run too: [0, 10) joins both
            // [0, 2) and [5, 7).
            while (below < rowBegin && _runs[below].end <= _runs[r].begin) {
                ++below;
            }
            for (int b = below; b < rowBegin && _runs[b].begin < _runs[r].end; ++b) {
                const int ra = Find(r);
                const int rb = Find(b);
                // The lower index becomes the root, which the labelling pass relies on. If run 2
                // touches runs 0 and 1 of the previous row, 2 is hung on 0, then 1 on 0 as well:
                // one region.
                if (ra != rb) {
                    _parent[ra > rb ? ra : rb] = ra > rb ? rb : ra;
                }
            }
        }
        previousBegin = rowBegin;
    }
    _rowStart[_height] = static_cast<int>(_runs.size());
    _regionCount = 0;
    for (int r = 0; r < static_cast<int>(_runs.size()); ++r) {
        const int root = Find(r);
        if (root == r) {
            _runs[r].label = ++_regionCount;
        } else {
            // Roots always come before the runs they hold, so the root's label is already set.
            _runs[r].label = _runs[root].label;
        }
    }
}

int ConnectedRegions::Find(int run)
{
    while (_parent[run] != run) {
        // Halves the path while climbing, so later lookups take fewer steps.
        _parent[run] = _parent[_parent[run]];
        run = _parent[run];
    }
    return run;
}

int ConnectedRegions::RegionAt(int x, int y) const
{
    if (x < 0 || y < 0 || x >= _width || y >= _height) {
        return 0;
    }
    // Runs are sorted by column, so one starting past x proves the cell blocked. The extra
    // _rowStart entry bounds the last row.
    for (int r = _rowStart[y]; r < _rowStart[y + 1]; ++r) {
        if (x < _runs[r].begin) {
            return 0;
        }
        if (x < _runs[r].end) {
            return _runs[r].label;
        }
    }
    return 0;
}

bool ConnectedRegions::CanReach(GridPoint start, GridPoint end) const
{
    const int target = RegionAt(end);
    if (target == 0 || start.x < 0 || start.y < 0 || start.x >= _width || start.y >= _height) {
        return false;
    }
    if (start == end) {
        return true;
    }
    const int own = RegionAt(start);
    if (own != 0) {
        return own == target;
    }
    // A blocked start can only be left orthogonally, since a diagonal step needs both cells beside
    // it walkable. Neighbours off the grid give 0, which target cannot be here.
    return RegionAt(start.x + 1, start.y) == target || RegionAt(start.x - 1, start.y) == target ||
           RegionAt(start.x, start.y + 1) == target || RegionAt(start.x, start.y - 1) == target;
}

} // namespace Engine::Pathfinding
