/*
 * Replays a straight drag as a series of finger positions and judges the line left after the last
 * one. FingerPoints turns a pace into grid points, and JudgeDragAlong feeds them in order to the
 * game's line rules, carrying the line's end from one update into the next. JudgeDrag first asks
 * for the single-move judgement, then repeats the replay for each pace until one spoils the line.
 */
#include "levels/LineDrag.hpp"

#include "game/board/LineRules.hpp"
#include "game/board/Utils.hpp"
#include "levels/LevelBoard.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace LevelTool {

namespace {

// The nearest whole number to numerator / denominator (denominator > 0), halves to the even one.
int RoundHalfToEven(long long numerator, long long denominator)
{
    // Integer division truncates toward zero, so a negative remainder is shifted to get the floor
    // and a remainder from 0 up to denominator - 1. For -7 / 2 the pair -3 and -1 becomes -4 and
    // 1, a tie that stays at the even -4.
    long long quotient = numerator / denominator;
    long long remainder = numerator % denominator;
    if (remainder < 0) {
        --quotient;
        remainder += denominator;
    }
    if (2 * remainder > denominator || (2 * remainder == denominator && quotient % 2 != 0)) {
        ++quotient;
    }
    return static_cast<int>(quotient);
}

std::string Ordinal(int n)
{
    // The last two digits are tested first because 11, 12 and 13 take "th" in every hundred: 21
    // gives "21st", but 112 gives "112th".
    const int lastTwo = n % 100;
    const char* suffix = "th";
    if (lastTwo < 11 || lastTwo > 13) {
        suffix = n % 10 == 1 ? "st" : n % 10 == 2 ? "nd" : n % 10 == 3 ? "rd" : "th";
    }
    return fmt::format("{}{}", n, suffix);
}

} // namespace

std::string DragPace::Describe() const
{
    // Step takes precedence over Moves, as in FingerPoints, so the text describes the drag that
    // was really replayed.
    if (Step > 0) {
        const std::string moves = PerPoint > 1 ? fmt::format("{} moves", PerPoint) : std::string("a move");
        return Step == 1 ? fmt::format("with {} at every grid point", moves)
                         : fmt::format("with {} at every {} grid point", moves, Ordinal(Step));
    }
    return fmt::format("in {} even move{}", Moves, Moves == 1 ? "" : "s");
}

const std::vector<DragPace>& PlayerPaces()
{
    // Built once, on the first call. The order matters: JudgeDrag stops at the first pace that
    // fails, so an earlier entry is the one the user reads about.
    static const std::vector<DragPace> paces = [] {
        std::vector<DragPace> list{{1, 0, 1}, {1, 0, 2}, {2, 0, 1}, {3, 0, 1}};
        for (int moves = 1; moves <= 10; ++moves) {
            list.push_back({0, moves});
        }
        return list;
    }();
    return paces;
}

std::vector<GridPoint> FingerPoints(GridPoint start, GridPoint end, const DragPace& pace)
{
    std::vector<GridPoint> points;
    if (pace.Step > 0) {
        std::vector<GridPoint> line;
        Utils::SetLineBetweenTwoPoints(start, end, [&](int x, int y) { line.push_back({x, y}); });
        const auto step = static_cast<std::size_t>(pace.Step);
        // Starting at index step leaves out index 0. With 8 points and a step of 3 the moves go to
        // indices 3 and 6, and the check at the bottom adds the end.
        for (std::size_t i = step; i < line.size(); i += step) {
            points.insert(points.end(), static_cast<std::size_t>(std::max(pace.PerPoint, 1)), line[i]);
        }
    } else {
        // A pace with neither a step nor moves counts as one move straight to the end. The long
        // long type keeps the products below from overflowing an int. From x = 0 to x = 5 in 2
        // moves, the fractions 5/2 and 10/2 round to 2 and 5.
        const long long moves = pace.Moves > 0 ? pace.Moves : 1;
        const long long dx = static_cast<long long>(end.x) - start.x;
        const long long dy = static_cast<long long>(end.y) - start.y;
        for (long long k = 1; k <= moves; ++k) {
            points.push_back({RoundHalfToEven(start.x * moves + dx * k, moves),
                              RoundHalfToEven(start.y * moves + dy * k, moves)});
        }
    }
    // Also covers a line too short for a single step, so the result is never empty and callers may
    // use back().
    if (points.empty() || points.back() != end) {
        points.push_back(end);
    }
    return points;
}

LineVerdict JudgeDragAlong(const LevelBoard& board, GridPoint start, const std::vector<GridPoint>& fingerPoints)
{
    LineVerdict verdict;
    const PathBoard& walls = board.Board();
    const HasBorderResult startWall = walls.HasBorder(start, false);
    if (!startWall.HasIntersection) {
        verdict.Verdict = LineVerdict::Kind::StartOffWall;
        return verdict;
    }
    verdict.StartWall = startWall.LineId;
    if (fingerPoints.empty()) {
        verdict.Verdict = LineVerdict::Kind::EndOffWall;
        return verdict;
    }
    const auto obstacle = board.ObstacleTest();
    const auto unit = board.UnitTest();
    // A new line's end, as the drawer makes it, before the first move has set one.
    GridPoint end{};
    LineRules::LineUpdate update;
    // Captures by reference: each call overwrites both the update and the end, and the next call
    // starts from that end.
    auto move = [&](GridPoint finger) {
        update = LineRules::Update(finger, start, end, startWall.LineId, obstacle, unit);
        end = update.LineCut.HitWallPosition;
    };
    for (GridPoint finger : fingerPoints) {
        move(finger);
    }
    // The finger comes to rest before it lifts, so the last update is fed the end the last move left.
    move(fingerPoints.back());

    const GridPoint target = fingerPoints.back();
    verdict.EndWall = walls.HasBorder(target, false).LineId;
    verdict.Length = update.LineLength;
    // A unit is tested before the position, so a unit hit spoils the line even when its end
    // reached the target. A line that reaches the target and hits a wall there falls through all
    // branches and keeps the default verdict, Kept.
    if (update.LineCut.HitUnit) {
        verdict.Verdict = LineVerdict::Kind::CutByUnit;
        verdict.CutAt = end;
    } else if (end != target) {
        verdict.Verdict = update.LineCut.HitWall || update.EndBlocked ? LineVerdict::Kind::CutByWall
                                                                       : LineVerdict::Kind::EndOffWall;
        verdict.CutAt = end;
        verdict.CutWall = update.LineCut.EndLineId;
    } else if (!update.LineCut.HitWall) {
        verdict.Verdict = update.LineLength < LineRules::MinLineLength ? LineVerdict::Kind::TooShort
                                                                       : LineVerdict::Kind::EndMissed;
    }
    return verdict;
}

LineVerdict JudgeDrag(const LevelBoard& board, GridPoint start, GridPoint end)
{
    // This also catches an end on the start wall, which JudgeDragAlong does not test for.
    LineVerdict verdict = JudgeLine(board, start, end);
    if (!verdict.Kept()) {
        return verdict;
    }
    for (const DragPace& pace : PlayerPaces()) {
        LineVerdict drag = JudgeDragAlong(board, start, FingerPoints(start, end, pace));
        if (!drag.Kept()) {
            drag.Pace = pace.Describe();
            return drag;
        }
    }
    return verdict;
}

} // namespace LevelTool
