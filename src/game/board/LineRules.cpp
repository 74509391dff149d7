/*
 * Turns touches on the board into a fence line: where it starts, where it ends, what stops it and
 * which walls it passes. SnapStart fixes the start once, and Update then runs for a finger
 * position, chaining end snapping, the cut walk, the marker search and the length rule, each step
 * working on the result of the one before. Nothing is stored between calls, so the caller keeps
 * the start, the start wall id and the previous end and passes them in again.
 */
#include "game/board/LineRules.hpp"

#include "game/board/Utils.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace {

// Distances between grid points are only ever compared with whole numbers, so squared integer distances give
// exactly the answers of the float distances.
long long DistanceSquared(GridPoint a, GridPoint b)
{
    const long long dx = static_cast<long long>(a.x) - b.x;
    const long long dy = static_cast<long long>(a.y) - b.y;
    return dx * dx + dy * dy;
}

// Scans a square block for the wall point closest to `around`. The value `around` doubles as
// "nothing found yet", which works because both callers have already tested that it is on no wall.
// When the block holds no wall, it is returned unchanged.
GridPoint NearestWallPoint(GridPoint around, int fromOffset, int toOffset,
                           const LineRules::CheckObstacleHandler& checkObstacle)
{
    GridPoint best = around;
    for (int x = around.x + fromOffset; x <= around.x + toOffset; ++x) {
        for (int y = around.y + fromOffset; y <= around.y + toOffset; ++y) {
            const GridPoint q{x, y};
            if (!checkObstacle(q, false).HasIntersection) {
                continue;
            }
            // With <=, a later point at equal distance replaces the earlier one: around (10, 10),
            // walls at (9, 10) and (11, 10) are both 1 away and (11, 10) wins.
            if (best == around || DistanceSquared(q, around) <= DistanceSquared(best, around)) {
                best = q;
            }
        }
    }
    return best;
}

void Recalculate(LineRules::MiddlePoint& marker) { marker.MiddleGridPos = LineRules::MeanGridPoint(marker.GridPos); }

} // namespace

std::optional<LineRules::LineStart> LineRules::SnapStart(GridPoint touch, const CheckObstacleHandler& checkObstacle)
{
    GridPoint g = touch;
    HasBorderResult r = checkObstacle(g, false);
    if (!r.HasIntersection) {
        g = NearestWallPoint(g, -2, 3, checkObstacle);
        // The search returns only a point, so the wall is asked for again to get its id. If
        // nothing was found, this repeats the miss and no line starts.
        r = checkObstacle(g, false);
    }
    if (!r.HasIntersection) {
        return std::nullopt;
    }
    return LineStart{g, r};
}

GridPoint LineRules::SnapEnd(GridPoint finger, const CheckObstacleHandler& checkObstacle)
{
    if (checkObstacle(finger, false).HasIntersection) {
        return finger;
    }
    return NearestWallPoint(finger, -1, 1, checkObstacle);
}

LineRules::Cut LineRules::CutWalk(GridPoint gridPosition, GridPoint start, GridPoint previousEnd, int startWallId,
                                  const CheckObstacleHandler& checkObstacle, const CheckUnitHandler& checkUnit)
{
    Cut cut;
    // Without any hit the line ends at the finger point itself.
    cut.HitWallPosition = gridPosition;
    Utils::SetLineBetweenTwoPoints(gridPosition, start, [&](int x, int y) {
        const GridPoint c{x, y};
        // Squared distances above 1 mean more than one straight step, so a diagonal neighbour
        // (squared distance 2) already counts as far.
        const bool farFromStart = DistanceSquared(c, start) > 1;
        const bool farFromPreviousEnd = DistanceSquared(c, previousEnd) > 1;
        // Measured from the finger point to the cut found so far. Once a cut lies more than one
        // step from the finger, wall tips are ignored for the rest of the walk, even near the
        // start.
        const bool farFromCut = DistanceSquared(gridPosition, cut.HitWallPosition) > 1;
        const bool ignore = (farFromStart && farFromPreviousEnd) || farFromCut;
        const HasBorderResult wall = checkObstacle(c, ignore);
        // Each hit overwrites the one before. As the walk runs towards the start, the hit left at
        // the end is the one nearest to it.
        if (wall.HasIntersection && wall.LineId != startWallId && farFromStart) {
            cut.HitWallPosition = c;
            cut.HitWall = true;
            cut.HitUnit = false;
            cut.EndLineId = wall.LineId;
        }
        // Tested after the wall so that a unit wins a shared point. Unlike walls, units also count
        // right next to the start. EndLineId is left alone and may name a wall farther out than
        // the unit.
        if (checkUnit(c).HasIntersection) {
            cut.HitWallPosition = c;
            cut.HitUnit = true;
            cut.HitWall = false;
        }
    });
    return cut;
}

int LineRules::LineLength(GridPoint start, GridPoint end)
{
    // From (2, 3) to (7, 5) the differences are 5 and 2, which gives 6 points.
    return static_cast<int>(std::max(std::llabs(static_cast<long long>(end.x) - start.x),
                                     std::llabs(static_cast<long long>(end.y) - start.y))) +
           1;
}

void LineRules::CheckMiddlePoints(GridPoint p, GridPoint start, GridPoint end, int startWallId, int endLineId,
                                  const CheckObstacleHandler& checkObstacle, std::vector<MiddlePoint>& markers)
{
    // Limits only the creation of markers; a point close to an end can still join an existing
    // marker.
    const bool farFromEnds = DistanceSquared(start, p) >= 9 && DistanceSquared(end, p) >= 9;
    for (int x = p.x - 1; x <= p.x + 1; ++x) {
        for (int y = p.y + 1; y >= p.y - 1; --y) {
            const HasBorderResult r = checkObstacle({x, y}, false);
            bool create = r.HasIntersection && r.LineId != startWallId && r.LineId != endLineId && farFromEnds;
            for (MiddlePoint& marker : markers) {
                // The id is compared before the distance, so a marker keeps collecting points of
                // its own wall. Several neighbouring cells of that wall add p once each, which
                // gives p more weight in the mean.
                if (marker.LineIdx == r.LineId) {
                    marker.GridPos.push_back(p);
                    Recalculate(marker);
                    create = false;
                    break;
                }
                // Markers are checked in list order, and the first one whose middle is less than 3
                // away ends the check. A later marker with the matching id is then not reached for
                // this cell.
                if (DistanceSquared(p, marker.MiddleGridPos) < 9) {
                    create = false;
                    break;
                }
            }
            if (create) {
                MiddlePoint marker;
                marker.GridPos.push_back(p);
                marker.LineIdx = r.LineId;
                Recalculate(marker);
                markers.push_back(std::move(marker));
                // Returning here lets one line point start at most one marker; its remaining
                // neighbours are not examined.
                return;
            }
        }
    }
}

std::vector<LineRules::MiddlePoint> LineRules::FindMiddlePoints(GridPoint start, GridPoint end, int startWallId,
                                                                int endLineId,
                                                                const CheckObstacleHandler& checkObstacle)
{
    std::vector<MiddlePoint> markers;
    Utils::SetLineBetweenTwoPoints(start, end, [&](int x, int y) {
        const GridPoint c{x, y};
        if (c != end && c != start) {
            CheckMiddlePoints(c, start, end, startWallId, endLineId, checkObstacle, markers);
        }
    });
    return markers;
}

GridPoint LineRules::MeanGridPoint(const std::vector<GridPoint>& points)
{
    if (points.empty()) {
        throw std::invalid_argument("LineRules::MeanGridPoint needs at least one point");
    }
    long long sumX = 0;
    long long sumY = 0;
    for (GridPoint p : points) {
        sumX += p.x;
        sumY += p.y;
    }
    // The count is made signed because dividing a negative sum by an unsigned size would convert
    // the sum to a huge positive number. For (1, 2), (2, 2) and (2, 3) the sums 5 and 7 divided by
    // 3 give (1, 2).
    const auto count = static_cast<long long>(points.size());
    return {static_cast<int>(sumX / count), static_cast<int>(sumY / count)};
}

float LineRules::MiddlePointFraction(GridPoint start, GridPoint end, GridPoint middleGridPos)
{
    const float whole = std::sqrt(static_cast<float>(DistanceSquared(start, end)));
    if (whole == 0) {
        return 0;
    }
    // A marker's middle is a rounded mean and need not lie on the line, hence the clamp. From (0,
    // 0) to (6, 8) with the middle at (3, 4), this is 5 / 10 = 0.5.
    return std::clamp(std::sqrt(static_cast<float>(DistanceSquared(start, middleGridPos))) / whole, 0.0f, 1.0f);
}

LineRules::LineUpdate LineRules::Update(GridPoint fingerGridPoint, GridPoint start, GridPoint previousEnd,
                                        int startWallId, const CheckObstacleHandler& checkObstacle,
                                        const CheckUnitHandler& checkUnit)
{
    LineUpdate update;
    update.GridPosition = SnapEnd(fingerGridPoint, checkObstacle);
    update.LineCut = CutWalk(update.GridPosition, start, previousEnd, startWallId, checkObstacle, checkUnit);
    // Markers are searched only up to the cut, so walls beyond the point where the line stops get
    // none.
    update.MiddlePoints =
        FindMiddlePoints(start, update.LineCut.HitWallPosition, startWallId, update.LineCut.EndLineId, checkObstacle);
    update.LineLength = LineLength(start, update.LineCut.HitWallPosition);
    // Has to be set before the length rule clears HitWall. A line from (10, 10) cut by a wall at
    // (13, 10) has 4 points, so HitWall becomes false while EndBlocked stays true.
    update.EndBlocked = update.LineCut.HitWall || update.LineCut.HitUnit;
    if (update.LineLength < MinLineLength) {
        update.LineCut.HitWall = false;
    }
    return update;
}
