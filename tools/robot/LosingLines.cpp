/*
 * Finds candidate lines for losing a level by pairing parallel walls and trying straight lines
 * between them. WallToWallLines picks the wall pairs and the range they share, FromTheMiddle
 * orders the positions in it, and SameLine and OpenBetween throw out the solution's lines and the
 * blocked ones. Nothing here plays a line, so whether one loses is for the caller to find out.
 */
#include "robot/LosingLines.hpp"

#include <algorithm>
#include <cstdlib>

namespace E2E {

namespace {

// A kept line covers at least this many grid points.
constexpr int kShortestKept = 5;

bool OnSegment(const GridLine& wall, int x, int y)
{
    // A zero cross product puts the point on the wall's infinite line, and the bounds keep it
    // between the ends: for a wall (0, 0) to (4, 0), (2, 0) passes while (6, 0) fails on x. The
    // casts widen before multiplying.
    const long cross = static_cast<long>(wall.x2 - wall.x1) * (y - wall.y1) -
                       static_cast<long>(wall.y2 - wall.y1) * (x - wall.x1);
    return cross == 0 && x >= std::min(wall.x1, wall.x2) && x <= std::max(wall.x1, wall.x2) &&
           y >= std::min(wall.y1, wall.y2) && y <= std::max(wall.y1, wall.y2);
}

// A wall of a single point is neither vertical nor horizontal, so it starts no line, though
// OnSegment still lets it block one.
bool Vertical(const GridLine& wall) { return wall.x1 == wall.x2 && wall.y1 != wall.y2; }
bool Horizontal(const GridLine& wall) { return wall.y1 == wall.y2 && wall.x1 != wall.x2; }

bool SameLine(const GridLine& a, const GridLine& b)
{
    return (a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2) ||
           (a.x1 == b.x2 && a.y1 == b.y2 && a.x2 == b.x1 && a.y2 == b.y1);
}

/// Whether the points strictly between the line's ends are open ground: no wall, no unit.
bool OpenBetween(const ShippedLevel& level, const GridLine& line)
{
    // From (1, 3) to (5, 3) this gives 4 steps along x and tests x 2, 3 and 4; the ends are left
    // out because they lie on the walls being joined.
    const int steps = std::max(std::abs(line.x2 - line.x1), std::abs(line.y2 - line.y1));
    const int dx = (line.x2 > line.x1) - (line.x2 < line.x1);
    const int dy = (line.y2 > line.y1) - (line.y2 < line.y1);
    for (int i = 1; i < steps; ++i) {
        const int x = line.x1 + i * dx;
        const int y = line.y1 + i * dy;
        if (std::any_of(level.walls.begin(), level.walls.end(),
                        [&](const GridLine& wall) { return OnSegment(wall, x, y); })) {
            return false;
        }
        for (const auto* units : {&level.units, &level.hiddenUnits}) {
            if (std::any_of(units->begin(), units->end(),
                            [&](const UnitSpot& unit) { return unit.x == x && unit.y == y; })) {
                return false;
            }
        }
    }
    return true;
}

/// Positions from the middle of [low, high] outwards: middle, one below, one above, ...
std::vector<int> FromTheMiddle(int low, int high)
{
    // 2 to 6 gives 4, 3, 5, 2, 6. The caller must rule out low > high first, as 5 to 4 would still
    // give 5.
    std::vector<int> order;
    const int middle = low + (high - low) / 2;
    for (int offset = 0; middle - offset >= low || middle + offset <= high; ++offset) {
        if (middle - offset >= low) {
            order.push_back(middle - offset);
        }
        if (offset > 0 && middle + offset <= high) {
            order.push_back(middle + offset);
        }
    }
    return order;
}

} // namespace

std::vector<GridLine> WallToWallLines(const ShippedLevel& level, int perWallPair)
{
    std::vector<GridLine> lines;
    for (std::size_t a = 0; a < level.walls.size(); ++a) {
        for (std::size_t b = 0; b < level.walls.size(); ++b) {
            const GridLine& from = level.walls[a];
            const GridLine& to = level.walls[b];
            // The strict comparison lets a pair through in one of its two orders, and never a wall
            // with itself.
            const bool across = Vertical(from) && Vertical(to) && from.x1 < to.x1;
            const bool down = Horizontal(from) && Horizontal(to) && from.y1 < to.y1;
            if (!across && !down) {
                continue;
            }
            // The stretch of the other axis that both walls cover.
            const int low = across ? std::max(std::min(from.y1, from.y2), std::min(to.y1, to.y2))
                                   : std::max(std::min(from.x1, from.x2), std::min(to.x1, to.x2));
            const int high = across ? std::min(std::max(from.y1, from.y2), std::max(to.y1, to.y2))
                                    : std::min(std::max(from.x1, from.x2), std::max(to.x1, to.x2));
            // Walls at x 0 and x 4 make lines of 4 + 1 = 5 points, just long enough; walls at x 0
            // and x 3 are passed over.
            const int length = across ? to.x1 - from.x1 : to.y1 - from.y1;
            if (low > high || length + 1 < kShortestKept) {
                continue;
            }
            int taken = 0;
            for (int at : FromTheMiddle(low, high)) {
                const GridLine line = across ? GridLine{from.x1, at, to.x1, at} : GridLine{at, from.y1, at, to.y1};
                const bool solution = std::any_of(level.solution.begin(), level.solution.end(),
                                                  [&](const GridLine& s) { return SameLine(s, line); });
                if (solution || !OpenBetween(level, line)) {
                    continue;
                }
                lines.push_back(line);
                if (++taken == perWallPair) {
                    break;
                }
            }
        }
    }
    return lines;
}

} // namespace E2E
