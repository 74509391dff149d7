#pragma once

#include "game/board/GridPoint.hpp"
#include "game/board/HasBorderResult.hpp"

#include <functional>
#include <optional>
#include <vector>

/// The geometry of a drawn fence line as pure functions over two board tests, so that the line drawer and the
/// level tool apply the same rules. The wall test answers like UnitsPathChecker::HasBorder (wall id or -1;
/// with ignoreLineBorders set it may disregard the end cells of long walls), the unit test like HasUnit.
class LineRules {
public:
    using CheckObstacleHandler = std::function<HasBorderResult(GridPoint pos, bool ignoreLineBorders)>;
    using CheckUnitHandler = std::function<HasBorderResult(GridPoint pos)>;

    /// A kept line covers at least this many grid points.
    static constexpr int MinLineLength = 5;

    struct LineStart {
        GridPoint Point;
        HasBorderResult Wall;  // the start wall; its LineId is the line's start wall id
    };

    /// Where a touch at `touch` starts a line: the touched point when it is on a wall, else the nearest wall
    /// point of the 6 x 6 block from (x - 2, y - 2) to (x + 3, y + 3) (ties to the later one, x outer and y
    /// inner, ascending). None when no wall point is found: no line starts.
    static std::optional<LineStart> SnapStart(GridPoint touch, const CheckObstacleHandler& checkObstacle);

    /// The finger's grid point, or the nearest wall point of the 3 x 3 block around it when it is on no wall.
    static GridPoint SnapEnd(GridPoint finger, const CheckObstacleHandler& checkObstacle);

    struct Cut {
        GridPoint HitWallPosition;  // the line's end
        bool HitWall = false;       // ends on a wall other than the start wall
        bool HitUnit = false;       // ends on a unit
        int EndLineId = -1;         // id of the wall last found by the walk (kept when a unit wins the point)
    };

    /// Walks from the (snapped) finger point to the start and keeps the obstacle nearest the start: a wall
    /// other than the start wall more than 1 away from the start, or any unit (a unit wins a shared point).
    /// `previousEnd` is the line's end as the previous update left it; near it and near the start the tips of
    /// long walls count, elsewhere they do not.
    static Cut CutWalk(GridPoint gridPosition, GridPoint start, GridPoint previousEnd, int startWallId,
                       const CheckObstacleHandler& checkObstacle, const CheckUnitHandler& checkUnit);

    /// Number of grid points of the line from start to end: max(|dx|, |dy|) + 1.
    static int LineLength(GridPoint start, GridPoint end);

    struct MiddlePoint {
        std::vector<GridPoint> GridPos;  // the line points found next to the wall (a point may repeat)
        GridPoint MiddleGridPos;         // their mean, each coordinate by integer division
        int LineIdx = -1;                // the wall's id
    };

    /// Markers where the line from start to end passes other walls: every inner point of the line is tested
    /// against its 3 x 3 neighbourhood, never for the start or end wall, never within 3 of the line's ends or
    /// of another marker's middle.
    static std::vector<MiddlePoint> FindMiddlePoints(GridPoint start, GridPoint end, int startWallId, int endLineId,
                                                     const CheckObstacleHandler& checkObstacle);
    /// The search's step at one inner point p of that line: p joins the marker of each wall met in its 3 x 3
    /// neighbourhood, or starts a new marker (and the step ends there).
    static void CheckMiddlePoints(GridPoint p, GridPoint start, GridPoint end, int startWallId, int endLineId,
                                  const CheckObstacleHandler& checkObstacle, std::vector<MiddlePoint>& markers);

    /// The mean of a marker's points, each coordinate summed and divided by the count with integer division
    /// (towards zero). Raises std::invalid_argument for an empty list: a marker always has a point.
    static GridPoint MeanGridPoint(const std::vector<GridPoint>& points);

    /// Where along the line a marker sits: distance(start, middle) / distance(start, end), clamped to 0..1
    /// (0 for a line of one point).
    static float MiddlePointFraction(GridPoint start, GridPoint end, GridPoint middleGridPos);

    struct LineUpdate {
        GridPoint GridPosition;  // the finger's point after end snapping
        Cut LineCut;             // LineCut.HitWall is already false for a line that is too short
        bool EndBlocked = false; // a wall or unit stopped the end, short line or not: it is drawn at the cut
        int LineLength = 0;
        std::vector<MiddlePoint> MiddlePoints;
    };

    /// One move of the finger: end snapping, the cut walk, the markers and the minimum length rule.
    static LineUpdate Update(GridPoint fingerGridPoint, GridPoint start, GridPoint previousEnd, int startWallId,
                             const CheckObstacleHandler& checkObstacle, const CheckUnitHandler& checkUnit);
};
