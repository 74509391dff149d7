#include "BoardFixture.hpp"

#include "levels/CandidateLines.hpp"
#include "levels/LevelBoard.hpp"
#include "levels/LevelSolver.hpp"
#include "levels/LineDrag.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace LevelToolTest {
namespace {

using LevelTool::LevelBoard;

LevelConfig OneGap() { return MakeLevel("one_gap", 2, {U(true, 16, 31), U(false, 16, 9)}, {S(0, 20, 12, 20), S(21, 20, 33, 20)}); }

LevelConfig TwoGaps()
{
    return MakeLevel("two_gaps", 3, {U(true, 16, 32), U(false, 6, 8), U(false, 27, 8)},
                     {S(0, 20, 7, 20), S(13, 20, 20, 20), S(26, 20, 33, 20)});
}

// The line across the gap passes right beside the tip of the long post, so one line closes both halves.
LevelConfig PostTip()
{
    return MakeLevel("post_tip", 2, {U(true, 16, 32), U(false, 8, 12), U(false, 25, 12)},
                     {S(0, 22, 12, 22), S(21, 22, 33, 22), S(16, 6, 16, 21)});
}

// The post reaches down into the gap's row: a line over its tip is kept when the finger jumps to the far
// side, but a finger creeping along it is cut at the tip, so each half needs a line of its own.
LevelConfig PostTipOnTheLine()
{
    LevelConfig level = PostTip();
    level.Obstacles[2] = S(16, 6, 16, 22);
    return level;
}

// A zombie shut in a box from the start.
LevelConfig CutOffFromTheStart()
{
    return MakeLevel("boxed", 1, {U(true, 16, 20), U(false, 16, 5)},
                     {S(10, 15, 22, 15), S(22, 15, 22, 27), S(22, 27, 10, 27), S(10, 27, 10, 15)});
}

// One gap, and a bush beside the human hiding a zombie that no line can keep away from it.
LevelConfig UnstoppableBush(int uncoverLineNum)
{
    LevelConfig level = OneGap();
    level.LineCount = 3;
    level.UnitsInBushsFeatureConfig = UnitsInBushsFeatureConfig{{U(true, 24, 6)}, uncoverLineNum};
    return level;
}

// Every line from a wall point to a wall point that the line rules keep however the finger goes, found
// without the candidate lists.
std::vector<LevelLineObstacleConfig> EveryKeptLine(const LevelBoard& board)
{
    std::vector<GridPoint> wallPoints;
    for (int x = 0; x < GameConstants::GridW; ++x) {
        for (int y = 0; y < GameConstants::GridH; ++y) {
            if (board.Board().HasBorder({x, y}, false).HasIntersection) {
                wallPoints.push_back({x, y});
            }
        }
    }
    std::vector<LevelLineObstacleConfig> kept;
    for (GridPoint a : wallPoints) {
        for (GridPoint b : wallPoints) {
            if (LevelTool::JudgeDrag(board, a, b).Kept()) {
                kept.push_back(S(a.x, a.y, b.x, b.y));
            }
        }
    }
    return kept;
}

bool WinsWith(const LevelBoard& board, const std::vector<LevelLineObstacleConfig>& lines)
{
    LevelTool::PlayState state = LevelTool::Play(board, {});
    if (state.CutOff()) {
        return true;
    }
    for (const LevelLineObstacleConfig& line : lines) {
        LevelTool::PlayLine(board, state, line);
        if (state.CutOff()) {
            return true;
        }
    }
    return false;
}

struct SolveCase {
    const char* name;
    LevelConfig (*level)();
    std::optional<int> minimum;  // none: no win within LineCount
    LevelTool::ColumnRange columns{};
};

void PrintTo(const SolveCase& c, std::ostream* os) { *os << c.name; }

class LevelSolverTest : public testing::TestWithParam<SolveCase> {
protected:
};

TEST_P(LevelSolverTest, FindsTheFewestLinesAndTheyWin)
{
    const SolveCase& c = GetParam();
    LevelBoard board(c.level());
    LevelTool::SolveSettings settings;
    settings.Columns = c.columns;
    const LevelTool::SolveResult result = LevelTool::Solve(board, settings);
    ASSERT_EQ(result.Solved, c.minimum.has_value());
    if (!c.minimum) {
        EXPECT_TRUE(result.Lines.empty());
        return;
    }
    EXPECT_EQ(static_cast<int>(result.Lines.size()), *c.minimum);
    for (const LevelLineObstacleConfig& line : result.Lines) {
        const LevelTool::LineVerdict verdict =
            LevelTool::JudgeDrag(board, {line.StartX, line.StartY}, {line.EndX, line.EndY});
        EXPECT_TRUE(verdict.Kept()) << verdict.Describe();
        for (int x : {line.StartX, line.EndX}) {
            EXPECT_GE(x, c.columns.First);
            EXPECT_LE(x, c.columns.Last);
        }
    }
    EXPECT_TRUE(WinsWith(board, result.Lines));
    EXPECT_GT(result.Evaluations, 0);
}

// A barrier whose only gap lies left of the intro tutorial's columns.
LevelConfig GapOutsideTheIntroColumns()
{
    return MakeLevel("left_gap", 1, {U(true, 16, 31), U(false, 16, 9)}, {S(0, 20, 3, 20), S(9, 20, 33, 20)});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LevelSolverTest,
    testing::Values(SolveCase{"OneGap", OneGap, 1}, SolveCase{"TwoGaps", TwoGaps, 2},
                    SolveCase{"PostTip", PostTip, 1}, SolveCase{"PostTipOnTheLine", PostTipOnTheLine, 2},
                    SolveCase{"CutOffFromTheStart", CutOffFromTheStart, 0},
                    // The bush opens with the first line: its zombie reaches the human whatever is drawn.
                    SolveCase{"BushOpeningAtOnce", [] { return UnstoppableBush(1); }, std::nullopt},
                    // The bush would open with the second line, but the first one wins before that.
                    SolveCase{"BushOpeningTooLate", [] { return UnstoppableBush(2); }, 1},
                    SolveCase{"GapOutsideTheIntroColumns", GapOutsideTheIntroColumns, std::nullopt,
                              LevelTool::IntroTutorialColumns},
                    SolveCase{"GapOutsideTheColumnsOfNoTutorial", GapOutsideTheIntroColumns, 1}),
    [](const testing::TestParamInfo<SolveCase>& param) { return std::string(param.param.name); });

TEST_F(LevelSolverTest, NoSingleKeptLineWinsWhereTheSolverNeedsTwo)
{
    // Checked against every pair of wall points judged one by one, not against the solver's candidate lines.
    LevelBoard board(TwoGaps());
    ASSERT_EQ(LevelTool::Solve(board).Lines.size(), 2u);
    const std::vector<LevelLineObstacleConfig> kept = EveryKeptLine(board);
    ASSERT_FALSE(kept.empty());
    for (const LevelLineObstacleConfig& line : kept) {
        EXPECT_FALSE(WinsWith(board, {line})) << line.StartX << "," << line.StartY << "," << line.EndX << "," << line.EndY;
    }
}

TEST_F(LevelSolverTest, EveryKeptLineIsADrawableCandidate)
{
    LevelBoard board(PostTip());
    const LevelTool::CandidateSet candidates = LevelTool::FindCandidateLines(board);
    const std::vector<LevelLineObstacleConfig> kept = EveryKeptLine(board);
    EXPECT_EQ(candidates.Drawable.size(), kept.size());
    for (const LevelLineObstacleConfig& line : kept) {
        const bool listed = std::any_of(candidates.Drawable.begin(), candidates.Drawable.end(), [&](const auto& c) {
            return c.Start == GridPoint{line.StartX, line.StartY} && c.End == GridPoint{line.EndX, line.EndY};
        });
        EXPECT_TRUE(listed) << line.StartX << "," << line.StartY << "," << line.EndX << "," << line.EndY;
    }
}

TEST_F(LevelSolverTest, CountsTheSingleLinesThatHelp)
{
    LevelTool::SolveSettings settings;
    settings.CountHelpfulLines = true;
    // Two gaps to one open field: closing either alone cuts no zombie from any human.
    LevelBoard twoGaps(TwoGaps());
    EXPECT_EQ(LevelTool::Solve(twoGaps, settings).HelpfulLines, 0);

    // Around the post every kept line that helps is one that wins on its own, or keeps one human safe.
    LevelBoard postTip(PostTip());
    const LevelTool::SolveResult result = LevelTool::Solve(postTip, settings);
    int helping = 0;
    for (const LevelLineObstacleConfig& line : EveryKeptLine(postTip)) {
        LevelTool::PlayState state = LevelTool::Play(postTip, {line});
        const auto open = std::count_if(state.Checker->Pairs().begin(), state.Checker->Pairs().end(),
                                        [](const PathBoard::Pair& pair) { return pair.hasPath(); });
        helping += open < 2 ? 1 : 0;
    }
    EXPECT_GT(helping, 0);
    EXPECT_EQ(result.HelpfulLines, helping);
}

TEST_F(LevelSolverTest, MaxLinesBelowTheMinimumFindsNothing)
{
    LevelBoard board(TwoGaps());
    LevelTool::SolveSettings settings;
    settings.MaxLines = 1;
    EXPECT_FALSE(LevelTool::Solve(board, settings).Solved);
}

} // namespace
} // namespace LevelToolTest
