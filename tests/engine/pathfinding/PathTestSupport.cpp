/*
 * Gives the pathfinding tests a reference answer and a validity check. DijkstraLength computes the
 * true shortest length one cell at a time, while PathFault walks a given path and words its first
 * fault, so a path can be tested for both legality and length. Both apply the same corner rule,
 * and neither changes the grid or keeps state between calls.
 */
#include "engine/pathfinding/PathTestSupport.hpp"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <queue>
#include <sstream>
#include <utility>

using Engine::Pathfinding::GridPoint;
using Engine::Pathfinding::StaticGrid;

namespace Engine::Pathfinding {
void PrintTo(GridPoint point, std::ostream* out) { *out << "(" << point.x << "," << point.y << ")"; }
} // namespace Engine::Pathfinding

namespace PathTestSupport {

std::optional<double> DijkstraLength(const StaticGrid& grid, GridPoint start, GridPoint end)
{
    // The start only has to lie on the grid, so a blocked start cell is accepted. Cells outside
    // read as blocked, so the second test also refuses an end off the grid.
    if (!grid.Contains(start) || !grid.IsWalkableAt(end)) {
        return std::nullopt;
    }
    const int w = grid.Width();
    std::vector<double> dist(static_cast<std::size_t>(w) * grid.Height(), std::numeric_limits<double>::infinity());
    using Item = std::pair<double, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
    dist[start.y * w + start.x] = 0;
    open.push({0.0, start.y * w + start.x});
    while (!open.empty()) {
        auto [d, i] = open.top();
        open.pop();
        // The queue has no decrease-key: a cheaper route pushes a second entry for the cell. The
        // older, dearer one surfaces later and is dropped here.
        if (d > dist[i]) {
            continue;
        }
        const int x = i % w;
        const int y = i / w;
        // The length is final only when the end is popped, not when it is first pushed, as a
        // cheaper route may still be queued at that time.
        if (x == end.x && y == end.y) {
            return d;
        }
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                // Because outside reads as blocked, this test also keeps the index j below within
                // dist.
                if ((dx == 0 && dy == 0) || !grid.IsWalkableAt(x + dx, y + dy)) {
                    continue;
                }
                if (dx != 0 && dy != 0 && (!grid.IsWalkableAt(x + dx, y) || !grid.IsWalkableAt(x, y + dy))) {
                    continue;
                }
                const double nd = d + ((dx != 0 && dy != 0) ? std::sqrt(2.0) : 1.0);
                const int j = (y + dy) * w + (x + dx);
                if (nd < dist[j]) {
                    dist[j] = nd;
                    open.push({nd, j});
                }
            }
        }
    }
    return std::nullopt;
}

std::string PathFault(const StaticGrid& grid, const std::vector<GridPoint>& path, GridPoint start, GridPoint end)
{
    std::ostringstream out;
    if (path.empty()) {
        return "empty path";
    }
    if (path.front() != start || path.back() != end) {
        out << "path runs from (" << path.front().x << "," << path.front().y << ") to (" << path.back().x << ","
            << path.back().y << ")";
        return out.str();
    }
    for (std::size_t i = 1; i < path.size(); ++i) {
        const GridPoint a = path[i - 1];
        const GridPoint b = path[i];
        const int dx = b.x - a.x;
        const int dy = b.y - a.y;
        // A move of (3,-3) or (0,5) passes, (2,1) does not. The walk below relies on this: with
        // unequal slopes, unit steps would miss b and never end.
        if ((dx == 0 && dy == 0) || (dx != 0 && dy != 0 && std::abs(dx) != std::abs(dy))) {
            out << "points " << i - 1 << " and " << i << " are not on one of the 8 directions";
            return out.str();
        }
        const int sx = (dx > 0) - (dx < 0);
        const int sy = (dy > 0) - (dy < 0);
        for (GridPoint c = a; c != b;) {
            // Both side cells must be open, as in DijkstraLength.
            if (sx != 0 && sy != 0 && (!grid.IsWalkableAt(c.x + sx, c.y) || !grid.IsWalkableAt(c.x, c.y + sy))) {
                out << "diagonal step from (" << c.x << "," << c.y << ") cuts a corner";
                return out.str();
            }
            c = {c.x + sx, c.y + sy};
            if (!grid.IsWalkableAt(c)) {
                out << "cell (" << c.x << "," << c.y << ") on the path is blocked";
                return out.str();
            }
        }
    }
    return {};
}

} // namespace PathTestSupport
