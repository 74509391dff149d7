/*
 * Searches a grid cell by cell: the entry with the lowest cost plus estimate is popped, its cell
 * closed and its neighbours improved, until the end is closed and the parents are walked back. All
 * node arrays share the index y * width + x. A stored cost or parent counts only while the cell's
 * _seen stamp equals _generation.
 */
#include "PlainAStar.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

using Engine::Pathfinding::GridPoint;

PlainAStar::PlainAStar(const Engine::Pathfinding::StaticGrid& grid)
    : _grid(grid), _width(grid.Width()), _g(static_cast<std::size_t>(grid.Width()) * grid.Height()),
      _parent(_g.size()), _seen(_g.size()), _closed(_g.size())
{
    // A closed cell pushes at most eight neighbours and closes once per search, so the heap does
    // not have to grow while it is timed.
    _heap.reserve(_g.size() * 8);
}

bool PlainAStar::FindPath(GridPoint start, GridPoint end, std::vector<GridPoint>& path)
{
    path.clear();
    _expanded = 0;
    if (!_grid.Contains(start) || !_grid.IsWalkableAt(end)) {
        return false;
    }
    ++_generation;
    _heap.clear();
    // Straight-line distance, never more than the real cost: 3 across and 4 down gives 5, while
    // the steps cost about 5.24.
    auto h = [&](int x, int y) {
        const double dx = end.x - x;
        const double dy = end.y - y;
        return std::sqrt(dx * dx + dy * dy);
    };
    const int startIndex = start.y * _width + start.x;
    const int endIndex = end.y * _width + end.x;
    _g[startIndex] = 0;
    _parent[startIndex] = -1;
    _seen[startIndex] = _generation;
    _heap.push_back({h(start.x, start.y), startIndex});
    const auto later = std::greater<>();
    while (!_heap.empty()) {
        std::pop_heap(_heap.begin(), _heap.end(), later);
        const int current = _heap.back().second;
        _heap.pop_back();
        // An improved cell is pushed again and its old entry stays in the heap; that one surfaces
        // later and is dropped here.
        if (_closed[current] == _generation) {
            continue;
        }
        _closed[current] = _generation;
        ++_expanded;
        if (current == endIndex) {
            // The start's parent of -1 ends the walk.
            for (int i = current; i >= 0; i = _parent[i]) {
                path.push_back({i % _width, i / _width});
            }
            std::reverse(path.begin(), path.end());
            return true;
        }
        const int x = current % _width;
        const int y = current / _width;
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                if ((dx == 0 && dy == 0) || !_grid.IsWalkableAt(x + dx, y + dy)) {
                    continue;
                }
                const bool diagonal = dx != 0 && dy != 0;
                // Going from (2, 2) to (3, 3) needs both (3, 2) and (2, 3) open.
                if (diagonal && (!_grid.IsWalkableAt(x + dx, y) || !_grid.IsWalkableAt(x, y + dy))) {
                    continue;
                }
                const int next = (y + dy) * _width + (x + dx);
                if (_closed[next] == _generation) {
                    continue;
                }
                const double g = _g[current] + (diagonal ? 1.4142135623730951 : 1.0);
                if (_seen[next] != _generation || g < _g[next]) {
                    _seen[next] = _generation;
                    _g[next] = g;
                    _parent[next] = current;
                    _heap.push_back({g + h(x + dx, y + dy), next});
                    std::push_heap(_heap.begin(), _heap.end(), later);
                }
            }
        }
    }
    return false;
}
