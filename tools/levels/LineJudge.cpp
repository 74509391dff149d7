/*
 * Judges a line drawn in one move and turns verdicts into text for the user. JudgeLine checks the
 * walls under both ends first, then runs one update of the line rules and compares where the line
 * stopped with where it should end. Describe also serves verdicts of replayed drags, which may
 * carry a pace.
 */
#include "levels/LineJudge.hpp"

#include "game/board/LineRules.hpp"
#include "levels/LevelBoard.hpp"

#include <fmt/format.h>

namespace LevelTool {

std::string LineVerdict::Describe() const
{
    // Empty for a line judged in one move, so the texts below can append it unconditionally.
    const std::string how = Pace.empty() ? std::string() : " when drawn " + Pace;
    switch (Verdict) {
    case Kind::Kept:
        return {};
    case Kind::StartOffWall:
        return "does not start on a wall";
    case Kind::EndOffWall:
        return "does not end on a wall";
    case Kind::EndOnStartWall:
        return fmt::format("ends on its start wall {}", StartWall);
    case Kind::CutByUnit:
        return fmt::format("is cut by a unit at ({},{}){}", CutAt.x, CutAt.y, how);
    case Kind::CutByWall:
        return fmt::format("is cut by wall {} at ({},{}){}", CutWall, CutAt.x, CutAt.y, how);
    case Kind::TooShort:
        return fmt::format("covers only {} grid points (at least {}){}", Length, LineRules::MinLineLength, how);
    case Kind::EndMissed:
        return fmt::format("does not hold on wall {} at its end{}", EndWall, how);
    }
    return {};
}

LineVerdict JudgeLine(const LevelBoard& board, GridPoint start, GridPoint end)
{
    LineVerdict verdict;
    const PathBoard& walls = board.Board();
    const HasBorderResult startWall = walls.HasBorder(start, false);
    if (!startWall.HasIntersection) {
        verdict.Verdict = LineVerdict::Kind::StartOffWall;
        return verdict;
    }
    verdict.StartWall = startWall.LineId;
    const HasBorderResult endWall = walls.HasBorder(end, false);
    verdict.EndWall = endWall.LineId;
    if (!endWall.HasIntersection) {
        verdict.Verdict = LineVerdict::Kind::EndOffWall;
        return verdict;
    }
    if (endWall.LineId == startWall.LineId) {
        verdict.Verdict = LineVerdict::Kind::EndOnStartWall;
        return verdict;
    }
    // The end is passed both as the finger and as the line's current end, which stands for a
    // finger already resting there.
    const LineRules::LineUpdate update =
        LineRules::Update(end, start, end, startWall.LineId, board.ObstacleTest(), board.UnitTest());
    verdict.Length = LineRules::LineLength(start, update.LineCut.HitWallPosition);
    // The order decides the verdict: a unit hit comes first, then a stop short of the end, and a
    // line that got there without a wall hit is put down as too short. EndMissed is not given
    // here; it comes from the drag replay.
    if (update.LineCut.HitUnit) {
        verdict.Verdict = LineVerdict::Kind::CutByUnit;
        verdict.CutAt = update.LineCut.HitWallPosition;
    } else if (update.LineCut.HitWallPosition != end) {
        verdict.Verdict = LineVerdict::Kind::CutByWall;
        verdict.CutAt = update.LineCut.HitWallPosition;
        verdict.CutWall = update.LineCut.EndLineId;
    } else if (!update.LineCut.HitWall) {
        verdict.Verdict = LineVerdict::Kind::TooShort;
    }
    return verdict;
}

} // namespace LevelTool
