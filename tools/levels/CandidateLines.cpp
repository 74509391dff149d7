/*
 * The search collects the wall points of a level, tries each ordered pair of points on different
 * walls, and keeps the lines that pass the length, column, cut and drag rules. Survivors go into
 * Drawable as they are, and into groups by wall pair, where lines covered by a bigger one are
 * dropped. What remains of the groups becomes Lines. Both lists are sorted at the end.
 */
#include "levels/CandidateLines.hpp"

#include "game/board/LineRules.hpp"
#include "game/board/Utils.hpp"
#include "levels/LevelBoard.hpp"
#include "levels/LineDrag.hpp"

#include <algorithm>
#include <map>
#include <utility>

namespace LevelTool {

// The cells come from the same routine that thickens lines on the board; a cell visited twice
// simply stays set.
CellSet ThickLineCells(GridPoint start, GridPoint end)
{
    CellSet cells;
    Utils::SetLineWithDethBetweenTwoPointsOnBoard(start.x, start.y, end.x, end.y,
                                                  [&](int x, int y) { cells.set(CellIndex(x, y)); });
    return cells;
}

CandidateSet FindCandidateLines(const LevelBoard& board, const ColumnRange& columns)
{
    const PathBoard& walls = board.Board();
    struct WallPoint {
        GridPoint point;
        int wall;
    };
    std::vector<WallPoint> points;
    CellSet wallCells;
    for (int x = 0; x < GameConstants::GridW; ++x) {
        for (int y = 0; y < GameConstants::GridH; ++y) {
            const int id = walls.ObstacleIdAt(x, y);
            if (id > 0) {
                points.push_back({{x, y}, id});
                wallCells.set(CellIndex(x, y));
            }
        }
    }
    CandidateSet result;
    result.WallPoints = static_cast<int>(points.size());

    const auto obstacle = board.ObstacleTest();
    const auto unit = board.UnitTest();
    // Lines grouped by their pair of walls: a line that blocks a subset of another's cells nearly always
    // joins the same two walls, and comparing within groups keeps the work small.
    std::map<std::pair<int, int>, std::vector<CandidateLine>> groups;
    // Both directions of a pair are tried, since a drag from one end may be judged differently
    // from a drag from the other.
    for (const WallPoint& from : points) {
        for (const WallPoint& to : points) {
            if (from.wall == to.wall || LineRules::LineLength(from.point, to.point) < LineRules::MinLineLength ||
                from.point.x < columns.First || from.point.x > columns.Last || to.point.x < columns.First ||
                to.point.x > columns.Last) {
                continue;
            }
            const LineRules::Cut cut = LineRules::CutWalk(to.point, from.point, to.point, from.wall, obstacle, unit);
            // The single update with the finger on the end turns most lines away cheaply; the drag tells the rest.
            if (!cut.HitWall || cut.HitWallPosition != to.point || !JudgeDrag(board, from.point, to.point).Kept()) {
                continue;
            }
            CandidateLine line{from.point, to.point, from.wall, to.wall, ThickLineCells(from.point, to.point)};
            // Wall cells were unwalkable already. A line left with no cells changes nothing on the
            // board and is skipped.
            line.Cells &= ~wallCells;
            if (line.Cells.none()) {
                continue;
            }
            // This copy has to come before the move into the group below, which empties the line.
            result.Drawable.push_back(line);
            // Ordering the two ids puts a line from wall 3 to wall 1 into the same group as one
            // from 1 to 3.
            groups[{std::min(from.wall, to.wall), std::max(from.wall, to.wall)}].push_back(std::move(line));
        }
    }
    for (auto& entry : groups) {
        std::vector<CandidateLine>& group = entry.second;
        // With the largest first, a line can only be covered by one already kept. Of lines with
        // equal cells, the first found stays.
        std::stable_sort(group.begin(), group.end(), [](const CandidateLine& a, const CandidateLine& b) {
            return a.Cells.count() > b.Cells.count();
        });
        // The pointers stay valid because the group is not resized or reordered after this point.
        std::vector<CandidateLine*> kept;
        for (CandidateLine& line : group) {
            const bool covered = std::any_of(kept.begin(), kept.end(), [&](const CandidateLine* bigger) {
                // No cell outside the bigger line means a subset: {1, 2} is covered by {1, 2, 3}.
                return (line.Cells & ~bigger->Cells).none();
            });
            if (!covered) {
                kept.push_back(&line);
            }
        }
        for (CandidateLine* line : kept) {
            result.Lines.push_back(std::move(*line));
        }
    }
    // The groups were appended in order of wall ids, so the order by size has to be made anew
    // across all of them.
    std::stable_sort(result.Lines.begin(), result.Lines.end(), [](const CandidateLine& a, const CandidateLine& b) {
        return a.Cells.count() > b.Cells.count();
    });
    std::stable_sort(result.Drawable.begin(), result.Drawable.end(), [](const CandidateLine& a, const CandidateLine& b) {
        return LineRules::LineLength(a.Start, a.End) < LineRules::LineLength(b.Start, b.End);
    });
    return result;
}

} // namespace LevelTool
