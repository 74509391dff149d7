/*
 * Checks the shipped configuration in two ways: through the tool's own check command, and by
 * loading it and solving each level in play order. The loaded data is shared between the chapter
 * expectations and the parameterised test.
 */
#include "ToolRun.hpp"

#include "common/TestPaths.hpp"
#include "levels/LevelBoard.hpp"
#include "levels/LevelData.hpp"
#include "levels/LevelSolver.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace LevelToolTest {
namespace {

// Loaded on the first call and kept for the whole process, because the suite instantiation below
// already needs the play order before a test body runs.
const LevelTool::LevelData& Shipped()
{
    static const LevelTool::LevelData data = LevelTool::LevelData::Load(TestCommon::AssetsDir() / "config");
    return data;
}

TEST(ShippedLevelsTest, PassTheCheck)
{
    const ToolRun run = RunTool({"check"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
}

TEST(ShippedLevelsTest, HaveThreeChaptersOfAtLeastSixteenLevels)
{
    const auto& chapters = Shipped().Chapters.ChapterConfigs;
    // Stops the test here when chapters are missing, since the loop indexes the first three.
    ASSERT_GE(chapters.size(), 3u);
    const char* ids[] = {"meadow", "town", "graveyard"};
    const char* skins[] = {"Meadow", "Town", "Graveyard"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(chapters[i].ChapterId, ids[i]);
        EXPECT_EQ(chapters[i].LevelSkinId, skins[i]);
        EXPECT_EQ(chapters[i].NameLocale, std::string("chapter_name_") + ids[i]);
    }
    EXPECT_GE(Shipped().PlayOrder().size(), 48u);
}

class ShippedLevel : public testing::TestWithParam<std::string> {};

TEST_P(ShippedLevel, IsWonWithinItsLineCount)
{
    const LevelConfig& level = Shipped().Level(GetParam());
    LevelTool::LevelBoard board(level);
    LevelTool::SolveSettings settings;
    if (level.Id == Shipped().Chapters.IntroTutorialLevelId) {
        settings.Columns = LevelTool::IntroTutorialColumns;
    }
    const LevelTool::SolveResult result = LevelTool::Solve(board, settings);
    ASSERT_TRUE(result.Solved);
    EXPECT_GE(result.Lines.size(), 1u);
    EXPECT_LE(static_cast<int>(result.Lines.size()), level.LineCount);
}

// The level id becomes the test's name, so ids must be unique and made of letters, digits and
// underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Levels, ShippedLevel, testing::ValuesIn(Shipped().PlayOrder()),
                         [](const testing::TestParamInfo<std::string>& param) { return param.param; });

} // namespace
} // namespace LevelToolTest
