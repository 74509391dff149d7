#include "BoardFixture.hpp"

#include "levels/LevelBoard.hpp"
#include "levels/LineJudge.hpp"

#include <gtest/gtest.h>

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

} // namespace
} // namespace LevelToolTest
