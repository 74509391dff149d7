/*
 * Runs the level tool's check command on small configurations and compares its exit code and
 * messages. A test usually takes the sound fixture, changes its JSON in memory, writes it to a
 * directory and runs the tool on that directory. Exit code 0 means no problems, 1 means the check
 * found some, and 2 means the configuration could not be loaded and nothing was checked. One test
 * calls CheckLevel directly, with coordinates close to the limit of int.
 */
#include "LevelFixture.hpp"
#include "ToolRun.hpp"

#include "levels/LevelChecker.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace LevelToolTest {
namespace {

// The baseline for the tests that break the fixture: since it reports nothing by itself, a problem
// they see comes from their own change.
TEST(LevelCheckerTest, TheFixtureIsSound)
{
    LevelFixture fixture;
    const ToolRun run = RunTool({"check", "--config", fixture.Write().string()});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "check: 4 levels in 2 chapters, 0 problems\n");
}

// One way to break the fixture. The first function edits the JSON before it is written, and the
// second damages the files afterwards, for faults that the in-memory form cannot express, such as
// cut-off JSON or a missing file.
struct BrokenCase {
    const char* name;
    std::function<void(LevelFixture&)> change;
    std::function<void(const std::filesystem::path&)> afterWrite;  // may be empty
    int code;
    // Part of the expected error text, searched for anywhere in the output.
    const char* message;
};

// Lets the test framework show a failing case by name instead of dumping the bytes of the struct.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class BrokenConfiguration : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenConfiguration, IsReportedWithItsMessage)
{
    const BrokenCase& c = GetParam();
    LevelFixture fixture;
    // Calling an empty std::function throws, so both steps are tested before they are called.
    if (c.change) {
        c.change(fixture);
    }
    const std::filesystem::path dir = fixture.Write();
    if (c.afterWrite) {
        c.afterWrite(dir);
    }
    const ToolRun run = RunTool({"check", "--config", dir.string()});
    EXPECT_EQ(run.code, c.code) << run.out << run.err;
    // A search rather than an exact comparison, because one change may cause further problems, and
    // the text may go on with a parser's own wording.
    EXPECT_NE(run.err.find(c.message), std::string::npos) << "expected: " << c.message << "\ngot:\n" << run.err;
}

// Stands in for the change when a case only damages the written files.
void Nothing(LevelFixture&) {}

// Messages count walls and solution lines from 1 but units from 0: a wall added behind the three
// existing ones is wall 4, and Units[1] is u1. Coordinates end at 39, so 40 is already off the
// board. A diagonal wall also covers the row above it, so one ending at (9,39) reaches (9,40). The
// case names become test names and must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenConfiguration,
    testing::Values(
        BrokenCase{"MissingLevelId",
                   [](LevelFixture& f) { f.chapters["ChapterConfigs"][0]["LevelsIds"].push_back("a_3"); }, {}, 1,
                   "chapter \"meadow\": lists level \"a_3\", which is not in LevelsConfigs"},
        BrokenCase{"DuplicateLevelId", [](LevelFixture& f) { f.Level("b_2")["Id"] = "a_2"; }, {}, 1,
                   "level id \"a_2\" is used by more than one level"},
        BrokenCase{"UnknownLevelSkin",
                   [](LevelFixture& f) { f.chapters["ChapterConfigs"][1]["LevelSkinId"] = "Harbour"; }, {}, 1,
                   "chapter \"town\": LevelSkinId \"Harbour\" is not in LevelsSkins"},
        BrokenCase{"WallOffTheBoard", [](LevelFixture& f) { f.Level("a_2")["Obstacles"][0] = Segment(0, 20, 40, 20); },
                   {}, 1, "level \"a_2\": wall 1 (0,20)-(40,20) has a point off the board at (40,20)"},
        BrokenCase{"DiagonalWallOnTheTopRow",
                   [](LevelFixture& f) { f.Level("a_2")["Obstacles"].push_back(Segment(5, 35, 9, 39)); }, {}, 1,
                   "wall 4 (5,35)-(9,39) has a point off the board at (9,40) (the extra row of a diagonal wall)"},
        BrokenCase{"UnitOnAWall", [](LevelFixture& f) { f.Level("a_2")["Units"][1] = Unit(false, 3, 20); }, {}, 1,
                   "level \"a_2\": unit u1 at (3,20) stands on wall 1"},
        BrokenCase{"SolutionDoesNotWin",
                   [](LevelFixture& f) { f.Level("a_2")["RightSolution"].erase(1); }, {}, 1,
                   "level \"a_2\": RightSolution does not win: after 1 line zombie u0 still reaches human u1"},
        BrokenCase{"SolutionEndsOnItsStartWall",
                   [](LevelFixture& f) { f.Level("a_2")["RightSolution"][0] = Segment(1, 20, 7, 20); }, {}, 1,
                   "level \"a_2\": RightSolution line 1 (1,20)-(7,20) ends on its start wall 1"},
        BrokenCase{"SolutionCutByAUnit",
                   [](LevelFixture& f) { f.Level("a_tutor")["Units"].push_back(Unit(true, 16, 20)); }, {}, 1,
                   "RightSolution line 1 (12,20)-(21,20) is cut by a unit at (15,20)"},
        // Kept when the finger jumps across, but a finger creeping along is held at the post's tip.
        BrokenCase{"SolutionCutAtATipByASlowDrag",
                   [](LevelFixture& f) { f.Level("b_2")["Obstacles"][2] = Segment(16, 6, 16, 22); }, {}, 1,
                   "level \"b_2\": RightSolution line 1 (12,22)-(21,22) is cut by wall 3 at (16,22) when drawn with "
                   "a move at every grid point"},
        BrokenCase{"SolutionLongerThanLineCount", [](LevelFixture& f) { f.Level("a_2")["LineCount"] = 1; }, {}, 1,
                   "level \"a_2\": RightSolution has 2 lines but LineCount is 1"},
        BrokenCase{"IntroSolutionOutsideItsColumns",
                   [](LevelFixture& f) { f.Level("a_tutor")["RightSolution"][0] = Segment(5, 20, 21, 20); }, {}, 1,
                   "leaves columns 10 to 22, which the intro tutorial rejects"},
        BrokenCase{"IntroFirstUnitsOfOneKind",
                   [](LevelFixture& f) {
                       // Inserted at index 1, the extra zombie pushes the human out of the first
                       // two places. Appended at the end, it would leave the opening pair valid.
                       f.Level("a_tutor")["Units"].insert(f.Level("a_tutor")["Units"].begin() + 1, Unit(true, 5, 35));
                   },
                   {}, 1, "the intro tutorial's first two units must be one zombie and one human"},
        BrokenCase{"BushesThatNeverOpen",
                   [](LevelFixture& f) { f.Level("b_tutor")["UnitsInBushsFeatureConfig"]["UncoverLineNum"] = 3; }, {},
                   1, "level \"b_tutor\": its bushes never open (UncoverLineNum 3, LineCount 2)"},
        BrokenCase{"BushesBeforeTheBushTutorial",
                   [](LevelFixture& f) {
                       f.Level("a_2")["UnitsInBushsFeatureConfig"] =
                           Json{{"HiddenUnits", {Unit(true, 16, 26)}}, {"UncoverLineNum", 1}};
                   },
                   {}, 1, "level \"a_2\": has bushes but comes before the bush tutorial \"b_tutor\""},
        // Refused by the game's own configuration load, and so by the tool before it checks anything.
        BrokenCase{"UnitFarOffTheBoard", [](LevelFixture& f) { f.Level("a_2")["Units"][1] = Unit(false, INT_MAX, 20); },
                   {}, 2, "LevelsConfigs.json: Levels[1] (\"a_2\"): Units[1].X is 2147483647, too far off the board"},
        BrokenCase{"WallFarOffTheBoard",
                   [](LevelFixture& f) { f.Level("b_2")["Obstacles"].push_back(Segment(INT_MIN, INT_MIN, INT_MAX, INT_MAX)); },
                   {}, 2, "Obstacles[3].StartX is -2147483648, too far off the board"},
        BrokenCase{"InvalidJson", Nothing,
                   [](const std::filesystem::path& dir) { std::ofstream(dir / "LevelsConfigs.json") << "{\"Levels\": ["; },
                   2, "LevelsConfigs.json: "},
        BrokenCase{"RecordOfTheWrongShape", Nothing,
                   [](const std::filesystem::path& dir) { std::ofstream(dir / "ChaptersListConfig.json") << "[1, 2]"; },
                   2, "ChaptersListConfig.json: "},
        BrokenCase{"MissingText", Nothing,
                   [](const std::filesystem::path& dir) { std::filesystem::remove(dir / "LevelsSkinConfig.json"); }, 2,
                   "LevelsSkinConfig.json: no such file"}),
    [](const testing::TestParamInfo<BrokenCase>& param) { return std::string(param.param.name); });

// The extra row above the wall's end would be 2147483647 + 1, which does not fit in an int, so the
// checker must not compute it in that type. The first point reported is the wall's start at
// 2147483647 - 3 = 2147483644. Loading refuses coordinates far off the board, so the level is
// built in code and passed to CheckLevel directly.
TEST(LevelCheckerTest, ADiagonalWallAtTheTopOfTheIntRangeHasItsExtraRowBeyondIt)
{
    LevelConfig level;
    level.Id = "far";
    level.LineCount = 1;
    level.Obstacles.push_back({0, INT_MAX - 3, 3, INT_MAX});
    const std::vector<std::string> problems = LevelTool::CheckLevel(level, false);
    // Stops the test here if nothing was reported, since the next line reads the first entry.
    ASSERT_FALSE(problems.empty());
    EXPECT_EQ(problems[0], "level \"far\": wall 1 (0,2147483644)-(3,2147483647) has a point off the board at "
                           "(0,2147483644)");
}

TEST(LevelCheckerTest, AWallTemplateWithSectionsTooShortIsReported)
{
    TestCommon::TempDir assets{"fenceline-levels-assets"};
    std::filesystem::create_directories(assets / "skins");
    // The stream is a temporary that closes at the end of the statement, so the template is fully
    // on disk before the tool reads it.
    std::ofstream(assets / "skins/ShortWall.template.json")
        << R"({"name": "Wall", "components": [{"type": "StaticObstacle", "_sectionLength": 1e-9}],
               "children": [{"name": "Post", "components": [{"type": "StaticObstacle", "_sectionLength": 0.05}]}]})";
    std::ofstream(assets / "skins/BrokenWall.template.json") << R"({"name": 5})";
    LevelFixture fixture;
    fixture.skins["LevelsSkins"][0]["ObstaclePrefabName"] = "ShortWall";
    fixture.skins["LevelsSkins"][1]["ObstaclePrefabName"] = "BrokenWall";
    // The ids are read from the fixture, so the expected messages still match if its skins are
    // renamed.
    const std::string meadow = fixture.skins["LevelsSkins"][0]["Id"];
    const std::string town = fixture.skins["LevelsSkins"][1]["Id"];
    const ToolRun run = RunTool({"check", "--config", fixture.Write().string(), "--assets", assets.Path().string()});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("level skin \"" + meadow + "\": wall template \"ShortWall\": _sectionLength 1e-09 is "
                           "shorter than the shortest section, 0.05 world units\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("_sectionLength 0.05"), std::string::npos) << "the shortest itself is fine";
    EXPECT_NE(run.err.find("level skin \"" + town + "\": ObstaclePrefabName \"BrokenWall\" is not a valid template"),
              std::string::npos)
        << run.err;
}

// One problem in a_2 and three in b_2 make the 4 in the summary. The whole error output is
// compared here, which also fixes the order: levels as they are listed, and within b_2 the line
// count first, then the solution's length, then whether it wins.
TEST(LevelCheckerTest, ProblemsAreCountedInTheSummary)
{
    LevelFixture fixture;
    fixture.Level("a_2")["Obstacles"][0] = Segment(0, 20, 40, 20);
    // No lines at all: too few, fewer than its solution has, and so no win.
    fixture.Level("b_2")["LineCount"] = 0;
    const ToolRun run = RunTool({"check", "--config", fixture.Write().string()});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "check: 4 levels in 2 chapters, 4 problems\n");
    EXPECT_EQ(run.err, "level \"a_2\": wall 1 (0,20)-(40,20) has a point off the board at (40,20)\n"
                       "level \"b_2\": LineCount is 0; at least 1 is needed\n"
                       "level \"b_2\": RightSolution has 1 line but LineCount is 0\n"
                       "level \"b_2\": RightSolution does not win: after 0 lines zombie u0 still reaches human u1\n");
}

} // namespace
} // namespace LevelToolTest
