#include "BoardFixture.hpp"

#include "levels/LevelBoard.hpp"
#include "levels/LineDrag.hpp"
#include "levels/LineJudge.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace LevelToolTest {
namespace {

using Kind = LevelTool::LineVerdict::Kind;

// Two barrier halves with a long post whose tip stands in the gap between them, a few more walls (two of
// them short, so their tips always count) and three units.
LevelConfig JudgeLevel()
{
    return MakeLevel("judge", 3, {U(true, 16, 32), U(true, 20, 16), U(false, 8, 12), U(false, 25, 12)},
                     {S(0, 22, 12, 22), S(21, 22, 33, 22), S(16, 6, 16, 22), S(18, 28, 18, 30), S(26, 26, 26, 34),
                      S(10, 26, 10, 34), S(18, 10, 18, 12)});
}

struct JudgeCase {
    const char* name;
    GridPoint start;
    GridPoint end;
    Kind verdict;
    GridPoint cutAt{};  // for the cut verdicts
    int cutWall = -1;   // for CutByWall
};

void PrintTo(const JudgeCase& c, std::ostream* os) { *os << c.name; }

class LineJudgeTest : public testing::TestWithParam<JudgeCase> {
protected:
};

TEST_P(LineJudgeTest, JudgesTheLineAsTheGameWould)
{
    const JudgeCase& c = GetParam();
    LevelTool::LevelBoard board(JudgeLevel());
    const LevelTool::LineVerdict verdict = LevelTool::JudgeLine(board, c.start, c.end);
    EXPECT_EQ(static_cast<int>(verdict.Verdict), static_cast<int>(c.verdict)) << verdict.Describe();
    if (c.verdict == Kind::CutByUnit || c.verdict == Kind::CutByWall) {
        EXPECT_EQ(verdict.CutAt, c.cutAt) << verdict.Describe();
    }
    if (c.verdict == Kind::CutByWall) {
        EXPECT_EQ(verdict.CutWall, c.cutWall);
    }
    EXPECT_EQ(verdict.Kept(), c.verdict == Kind::Kept);
    EXPECT_EQ(verdict.Describe().empty(), c.verdict == Kind::Kept);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineJudgeTest,
    testing::Values(JudgeCase{"OverTheTipOfALongPost", {12, 22}, {21, 22}, Kind::Kept},
                    JudgeCase{"OntoTheMiddleOfThePost", {12, 22}, {16, 18}, Kind::Kept},
                    JudgeCase{"StartOffAWall", {5, 30}, {21, 22}, Kind::StartOffWall},
                    JudgeCase{"EndOffAWall", {12, 22}, {20, 30}, Kind::EndOffWall},
                    JudgeCase{"EndOnTheStartWall", {2, 22}, {10, 22}, Kind::EndOnStartWall},
                    JudgeCase{"ThroughAUnitsBlock", {24, 22}, {16, 14}, Kind::CutByUnit, {19, 17}},
                    JudgeCase{"ThroughTheMiddleOfAShortWall", {10, 29}, {26, 29}, Kind::CutByWall, {18, 29}, 4},
                    // Far from both ends the tip of the end wall is passed over; the line stops where that wall
                    // counts again, short of the finger.
                    JudgeCase{"PastTheTipOfItsEndWall", {4, 22}, {29, 22}, Kind::CutByWall, {23, 22}, 2},
                    JudgeCase{"TooShort", {16, 10}, {18, 10}, Kind::TooShort}),
    [](const testing::TestParamInfo<JudgeCase>& param) { return std::string(param.param.name); });

struct DragCase {
    const char* name;
    GridPoint start;
    GridPoint end;
    Kind verdict;
    GridPoint cutAt{};
    int cutWall = -1;
    const char* pace = "";  // how the cutting drag went; empty for a line no finger can draw
};

void PrintTo(const DragCase& c, std::ostream* os) { *os << c.name; }

class LineDragTest : public testing::TestWithParam<DragCase> {};

TEST_P(LineDragTest, KeepsOnlyLinesThatSurviveEveryPace)
{
    const DragCase& c = GetParam();
    LevelTool::LevelBoard board(JudgeLevel());
    const LevelTool::LineVerdict verdict = LevelTool::JudgeDrag(board, c.start, c.end);
    EXPECT_EQ(static_cast<int>(verdict.Verdict), static_cast<int>(c.verdict)) << verdict.Describe();
    if (c.verdict == Kind::CutByUnit || c.verdict == Kind::CutByWall) {
        EXPECT_EQ(verdict.CutAt, c.cutAt) << verdict.Describe();
    }
    EXPECT_EQ(verdict.CutWall, c.cutWall) << verdict.Describe();
    EXPECT_EQ(verdict.Pace, c.pace);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineDragTest,
    testing::Values(
        // A finger creeping along meets the tip next to the end it left, where the tip counts.
        DragCase{"OverTheTipOfALongPost", {12, 22}, {21, 22}, Kind::CutByWall, {16, 22}, 3,
                 "with a move at every grid point"},
        DragCase{"BackOverTheTip", {21, 22}, {12, 22}, Kind::CutByWall, {16, 22}, 3, "with a move at every grid point"},
        DragCase{"OntoTheMiddleOfThePost", {12, 22}, {16, 18}, Kind::Kept},
        // Past the end of a short wall one point away: the finger's point snaps onto it on the way, and
        // the line lets go of it once the finger has gone on.
        DragCase{"BesideTheEndOfAShortWall", {10, 27}, {26, 27}, Kind::Kept},
        // What no pace can draw is judged before any drag.
        DragCase{"ThroughAUnitsBlock", {24, 22}, {16, 14}, Kind::CutByUnit, {19, 17}},
        DragCase{"ThroughTheMiddleOfAShortWall", {10, 29}, {26, 29}, Kind::CutByWall, {18, 29}, 4}),
    [](const testing::TestParamInfo<DragCase>& param) { return std::string(param.param.name); });

struct PaceCase {
    const char* name;
    LevelTool::DragPace pace;
    Kind verdict;
};

void PrintTo(const PaceCase& c, std::ostream* os) { *os << c.name; }

class DragPaceTest : public testing::TestWithParam<PaceCase> {};

// The line over the post's tip at every pace: cut wherever a move lands on the tip or next to it; kept
// when the finger jumps to the far side and rests there (the tip is then far from the start and from every
// end the line had).
TEST_P(DragPaceTest, DecidesTheLineOverThePostsTip)
{
    const PaceCase& c = GetParam();
    LevelTool::LevelBoard board(JudgeLevel());
    const GridPoint start{12, 22};
    const GridPoint end{21, 22};
    const LevelTool::LineVerdict verdict =
        LevelTool::JudgeDragAlong(board, start, LevelTool::FingerPoints(start, end, c.pace));
    EXPECT_EQ(static_cast<int>(verdict.Verdict), static_cast<int>(c.verdict)) << verdict.Describe();
    if (c.verdict == Kind::CutByWall) {
        EXPECT_EQ(verdict.CutAt, (GridPoint{16, 22}));
        EXPECT_EQ(verdict.CutWall, 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DragPaceTest,
                         testing::Values(PaceCase{"EveryPoint", {1, 0}, Kind::CutByWall},
                                         PaceCase{"TwoMovesAtEveryPoint", {1, 0, 2}, Kind::CutByWall},
                                         PaceCase{"Every2ndPoint", {2, 0}, Kind::CutByWall},
                                         PaceCase{"Every3rdPoint", {3, 0}, Kind::CutByWall},
                                         PaceCase{"OneMove", {0, 1}, Kind::Kept},
                                         PaceCase{"TwoMovesTheFirstOnTheTip", {0, 2}, Kind::CutByWall},
                                         PaceCase{"ThreeMovesTheFirstBesideTheTip", {0, 3}, Kind::CutByWall}),
                         [](const testing::TestParamInfo<PaceCase>& param) { return std::string(param.param.name); });

TEST(DragPaceTest, PacesAreNamedForTheUser)
{
    EXPECT_EQ((LevelTool::DragPace{1, 0}.Describe()), "with a move at every grid point");
    EXPECT_EQ((LevelTool::DragPace{1, 0, 2}.Describe()), "with 2 moves at every grid point");
    EXPECT_EQ((LevelTool::DragPace{2, 0}.Describe()), "with a move at every 2nd grid point");
    EXPECT_EQ((LevelTool::DragPace{3, 0}.Describe()), "with a move at every 3rd grid point");
    EXPECT_EQ((LevelTool::DragPace{0, 1}.Describe()), "in 1 even move");
    EXPECT_EQ((LevelTool::DragPace{0, 7}.Describe()), "in 7 even moves");
}

struct FingerCase {
    const char* name;
    GridPoint start;
    GridPoint end;
    LevelTool::DragPace pace;
    std::vector<GridPoint> points;
};

void PrintTo(const FingerCase& c, std::ostream* os) { *os << c.name; }

class FingerPointsTest : public testing::TestWithParam<FingerCase> {};

TEST_P(FingerPointsTest, FollowTheLineAndEndOnItsEnd)
{
    const FingerCase& c = GetParam();
    EXPECT_EQ(LevelTool::FingerPoints(c.start, c.end, c.pace), c.points);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FingerPointsTest,
    testing::Values(
        // The thin line's points after the start, as the game walks them.
        FingerCase{"EveryPointOfASlope", {0, 0}, {4, 2}, {1, 0}, {{1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        FingerCase{"TwoMovesAtEveryPoint", {0, 0}, {2, 0}, {1, 0, 2}, {{1, 0}, {1, 0}, {2, 0}, {2, 0}}},
        FingerCase{"EveryThirdPointThenTheEnd", {0, 0}, {4, 2}, {3, 0}, {{3, 2}, {4, 2}}},
        FingerCase{"AStepLongerThanTheLine", {5, 5}, {5, 8}, {5, 0}, {{5, 8}}},
        // Even fractions of the way, halves rounded to the even neighbour as world positions are.
        FingerCase{"FourMoves", {0, 0}, {10, 5}, {0, 4}, {{2, 1}, {5, 2}, {8, 4}, {10, 5}}},
        FingerCase{"FourMovesBack", {10, 5}, {0, 0}, {0, 4}, {{8, 4}, {5, 2}, {2, 1}, {0, 0}}},
        FingerCase{"AHalfRoundedUp", {0, 0}, {3, 0}, {0, 2}, {{2, 0}, {3, 0}}},
        FingerCase{"MoreMovesThanPoints", {0, 0}, {2, 0}, {0, 4}, {{0, 0}, {1, 0}, {2, 0}, {2, 0}}}),
    [](const testing::TestParamInfo<FingerCase>& param) { return std::string(param.param.name); });

} // namespace
} // namespace LevelToolTest
