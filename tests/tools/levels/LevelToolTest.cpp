/*
 * Runs the level tool with argument lists and checks its exit code, its two text outputs and the
 * pictures it writes. A test takes a LevelFixture, may change its JSON, writes it to disk and
 * passes the directory to RunTool. The expected codes separate three outcomes: 0 for success, 1
 * for a level that cannot be won or a picture that cannot be written, and 2 for bad arguments or
 * an unusable configuration. The picture tests share one fixture and output directory per test,
 * and an edit to the fixture counts only after another Write().
 */
#include "LevelFixture.hpp"
#include "ToolRun.hpp"

#include "engine/render/FrameImage.hpp"
#include "levels/LevelStats.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace LevelToolTest {
namespace {

// The name becomes part of the test's name, so it must be unique and made of letters and digits.
// The message is only a fragment that the error text has to contain.
struct ArgumentCase {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failure reports
// instead of the raw bytes of the struct.
void PrintTo(const ArgumentCase& c, std::ostream* os) { *os << c.name; }

class BadArguments : public testing::TestWithParam<ArgumentCase> {};

TEST_P(BadArguments, AreRefusedWithAMessage)
{
    // The directory goes in beside the arguments, so that cases without --config, such as
    // UnknownLevel, still have levels to be looked up in.
    LevelFixture fixture;
    const ToolRun run = RunTool(GetParam().args, fixture.Write());
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadArguments,
    testing::Values(ArgumentCase{"NoCommand", {}, "fenceline-levels: no command given"},
                    ArgumentCase{"UnknownCommand", {"fix"}, "unknown command \"fix\""},
                    ArgumentCase{"UnknownOption", {"check", "--fast"}, "unknown option --fast"},
                    ArgumentCase{"OptionWithoutValue", {"check", "--config"}, "--config needs a value"},
                    ArgumentCase{"MissingConfigDir", {"check", "--config", "/nonexistent/levels"},
                                 "configuration directory /nonexistent/levels does not exist"},
                    ArgumentCase{"SolveWithoutLevel", {"solve"}, "solve needs one LEVEL_ID"},
                    ArgumentCase{"UnknownLevel", {"solve", "a_9"}, "no level \"a_9\" in LevelsConfigs"},
                    ArgumentCase{"LineOfThreeNumbers", {"paths", "a_2", "--line", "1,2,3"},
                                 "--line \"1,2,3\" is not X1,Y1,X2,Y2"},
                    ArgumentCase{"LineWithAWord", {"paths", "a_2", "--line", "1,2,x,4"}, "is not X1,Y1,X2,Y2"},
                    ArgumentCase{"RenderWithoutOut", {"render", "a_2"}, "render needs --out FILE.png"},
                    ArgumentCase{"OptionOfAnotherCommand", {"check", "--json"}, "check does not take --json"},
                    ArgumentCase{"MaxLinesOutOfRange", {"solve", "a_2", "--max-lines", "99"},
                                 "--max-lines needs a whole number from 0 to 8"}),
    [](const testing::TestParamInfo<ArgumentCase>& param) { return std::string(param.param.name); });

TEST(LevelToolTest, HelpPrintsTheUsage)
{
    // Help has to work without any configuration directory, and its text goes to the normal
    // output.
    const ToolRun run = RunTool({"--help"});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, LevelTool::Usage());
}

TEST(LevelToolTest, SolvePrintsTheLinesAndTheSearch)
{
    LevelFixture fixture;
    const ToolRun run = RunTool({"solve", "a_2", "--config", fixture.Write().string()});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("level \"a_2\": wins with 2 lines (LineCount 2)\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("  --line 7,20,13,20\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"RightSolution\": [{\"StartX\":"), std::string::npos) << run.out;
    // No single line helps here: with one of the two gaps shut, the zombie still reaches both
    // humans through the other.
    EXPECT_NE(run.out.find(" boards checked, 0 helpful single lines, "), std::string::npos) << run.out;

    // One line is too few for two gaps. The arguments are valid, so the answer is a 1 on the
    // normal output and not the 2 of a refused call.
    const ToolRun short_ = RunTool({"solve", "a_2", "--max-lines", "1", "--config", fixture.Write().string()});
    EXPECT_EQ(short_.code, 1);
    EXPECT_NE(short_.out.find("level \"a_2\": no win within 1 line\n"), std::string::npos) << short_.out;
}

TEST(LevelToolTest, PathsAsJsonNameEveryPairInOrder)
{
    LevelFixture fixture;
    const std::string dir = fixture.Write().string();

    const ToolRun before = RunTool({"paths", "b_tutor", "--json", "--config", dir});
    // This has to stop the test, because parsing the output of a failed run would throw and hide
    // the tool's own message.
    ASSERT_EQ(before.code, 0) << before.err;
    const nlohmann::json start = nlohmann::json::parse(before.out);
    ASSERT_EQ(start["pairs"].size(), 1u);  // the bush is still shut
    // Visible units are numbered by their place in Units, so u0 is the zombie at 16,32 and u1 the
    // human at 9,12. Hidden units get an h instead, as h0 below.
    EXPECT_EQ(start["pairs"][0]["zombie"], "u0");
    EXPECT_EQ(start["pairs"][0]["human"], "u1");
    EXPECT_EQ(start["pairs"][0]["hasPath"], true);
    EXPECT_EQ(start["pairs"][0]["path"].front(), nlohmann::json::array({16, 32}));
    EXPECT_EQ(start["pairs"][0]["path"].back(), nlohmann::json::array({9, 12}));

    // The first line shuts the gap and opens the bush: its zombie walks in through the lower gap.
    const ToolRun after = RunTool({"paths", "b_tutor", "--json", "--line", "12,22,21,22", "--config", dir});
    ASSERT_EQ(after.code, 0) << after.err;
    const nlohmann::json pairs = nlohmann::json::parse(after.out)["pairs"];
    ASSERT_EQ(pairs.size(), 2u);
    // A pair that is cut off stays in the list with an empty path, so the pairs keep their places.
    // The comparison does not depend on the order in which the keys are printed.
    EXPECT_EQ(pairs[0], (nlohmann::json{{"zombie", "u0"}, {"human", "u1"}, {"hasPath", false}, {"path", nlohmann::json::array()}}));
    EXPECT_EQ(pairs[1]["zombie"], "h0");
    EXPECT_EQ(pairs[1]["human"], "u1");
    EXPECT_EQ(pairs[1]["hasPath"], true);
    EXPECT_EQ(pairs[1]["path"].front(), nlohmann::json::array({26, 10}));
    // Every step between jump points is straight or a 45-degree diagonal.
    const nlohmann::json& path = pairs[1]["path"];
    // A step of 3 across and 3 down passes, one of 3 across and 2 down fails. The loop starts at 1
    // because each point is compared with the one before it.
    for (std::size_t i = 1; i < path.size(); ++i) {
        const int dx = std::abs(path[i][0].get<int>() - path[i - 1][0].get<int>());
        const int dy = std::abs(path[i][1].get<int>() - path[i - 1][1].get<int>());
        EXPECT_TRUE(dx == 0 || dy == 0 || dx == dy) << path.dump();
    }

    // The second line closes the hole from 6 to 14 in the wall on column 17, the last way from h0
    // to the human.
    const ToolRun both = RunTool({"paths", "b_tutor", "--line", "12,22,21,22", "--line", "17,6,17,14", "--config", dir});
    EXPECT_EQ(both.code, 0);
    EXPECT_EQ(both.out, "level \"b_tutor\": 2 lines drawn, bushes open\n"
                        "u0 -> u1: no path\n"
                        "h0 -> u1: no path\n"
                        "cut off: no zombie reaches a human\n");
}

TEST(LevelToolTest, PathsTakeLinesAsGiven)
{
    // Not a line the player could draw (it starts off any wall), yet it is blocked as if it were accepted.
    LevelFixture fixture;
    // Row 25 lies between the zombie and the barrier, but the line spans only columns 13 to 20, so
    // the zombie walks around its ends.
    const ToolRun run = RunTool({"paths", "a_tutor", "--line", "13,25,20,25", "--config", fixture.Write().string()});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("u0 -> u1: path"), std::string::npos) << run.out;
    // This line runs past both sides of the board and covers the gap from 12 to 21 in row 20. Its
    // leading minus must also be read as part of the value, not as an option.
    const ToolRun offBoard = RunTool({"paths", "a_tutor", "--line", "-5,20,40,20", "--config", fixture.Write().string()});
    EXPECT_EQ(offBoard.code, 0) << offBoard.err;
    EXPECT_NE(offBoard.out.find("u0 -> u1: no path"), std::string::npos) << offBoard.out;
}

TEST(LevelToolTest, StatsShowEveryLevelAndTheChapterAverages)
{
    LevelFixture fixture;
    fixture.Level("a_2")["LineCount"] = 4;  // two lines more than it needs
    const ToolRun run = RunTool({"check", "--stats", "--config", fixture.Write().string()});
    EXPECT_EQ(run.code, 0) << run.err;
    // The row ends with LineCount 4 and minimum 2, and that difference of two is what makes the
    // level easy.
    EXPECT_NE(run.out.find("  2  a_2              meadow         4    2"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("easy\n"), std::string::npos) << run.out;
    // The meadow levels need 1 and 2 lines, so the average is 3 / 2 = 1.50. Town's 1.00 means that
    // one line is enough for b_tutor as well, although its RightSolution holds two.
    EXPECT_NE(run.out.find("chapter meadow: 2 levels, average minimum 1.50 lines"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("chapter town: 2 levels, average minimum 1.00 lines"), std::string::npos) << run.out;
    // The line break right after a_2 proves that no other level follows. b_tutor has LineCount 2
    // and minimum 1, which is exactly one below and so not easy.
    EXPECT_NE(run.out.find("easy levels (minimum more than one line below LineCount): a_2\n"), std::string::npos);
    EXPECT_NE(run.out.find("solved 4 of 4 levels in "), std::string::npos) << run.out;
}

TEST(LevelToolTest, StatsFailWhenALevelCannotBeWon)
{
    LevelFixture fixture;
    // This zombie starts on the humans' side of row 20, so closing both gaps with the two allowed
    // lines no longer keeps it away.
    fixture.Level("a_2")["Units"].push_back(Unit(true, 10, 10));  // a zombie among the humans
    const ToolRun run = RunTool({"check", "--stats", "--config", fixture.Write().string()});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.out.find("NOT SOLVED within LineCount"), std::string::npos) << run.out;
}

class RenderTest : public testing::Test {
protected:
    // Every call overwrites the same level.png, and the image is loaded before returning, so
    // earlier results stay usable for comparison.
    std::optional<Engine::Render::FrameImage> Render(const std::vector<std::string>& lines)
    {
        std::vector<std::string> args{"render", "a_tutor", "--config", dir.string(), "--out", (out / "level.png").string()};
        for (const std::string& line : lines) {
            args.insert(args.end(), {"--line", line});
        }
        const ToolRun run = RunTool(args);
        // An ASSERT cannot be used in a function that returns a value. After a failed run the
        // picture of an earlier call may be loaded, but the test has already been marked as
        // failed.
        EXPECT_EQ(run.code, 0) << run.err;
        return Engine::Render::FrameImage::Load(out / "level.png");
    }

    // The order of these members matters: dir is initialised by calling Write() on the fixture,
    // which therefore has to be constructed first.
    LevelFixture fixture;
    std::filesystem::path dir = fixture.Write();
    TestCommon::TempDir out{"fenceline-levels-render"};
};

// The size of a bounds the loop, so b must hold at least as many pixels.
int DifferentPixels(const Engine::Render::FrameImage& a, const Engine::Render::FrameImage& b)
{
    int count = 0;
    for (std::size_t i = 0; i < a.Pixels().size(); ++i) {
        count += a.Pixels()[i] != b.Pixels()[i] ? 1 : 0;
    }
    return count;
}

TEST_F(RenderTest, DrawsTheLevelAndTheGivenLines)
{
    const auto plain = Render({});
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->Width(), 540);
    EXPECT_EQ(plain->Height(), 820);
    const auto fenced = Render({"12,20,21,20"});
    ASSERT_TRUE(fenced);
    ASSERT_EQ(fenced->Pixels().size(), plain->Pixels().size());
    // The fence changes a band across the gap and nothing else much; drawing is deterministic.
    const int changed = DifferentPixels(*plain, *fenced);
    EXPECT_GT(changed, 1000);
    // The upper limit is a tenth of the picture, 44280 of 442800 pixels.
    EXPECT_LT(changed, 540 * 820 / 10);
    EXPECT_EQ(DifferentPixels(*plain, *Render({})), 0);

    // The units are drawn: without them the picture changes.
    fixture.Level("a_tutor")["Units"] = Json::array();
    // Writes to the directory that dir already names, so the next Render() sees the level without
    // units.
    fixture.Write();
    const auto empty = Render({});
    ASSERT_TRUE(empty);
    EXPECT_GT(DifferentPixels(*plain, *empty), 1000);
}

TEST_F(RenderTest, SheetHoldsEveryLevel)
{
    const ToolRun run = RunTool({"sheet", "--config", dir.string(), "--out", (out / "sheet.png").string()});
    ASSERT_EQ(run.code, 0) << run.err;
    const auto sheet = Engine::Render::FrameImage::Load(out / "sheet.png");
    ASSERT_TRUE(sheet);
    // Four levels in one row of eight cells of 270 x 410 with 6-pixel gaps.
    EXPECT_EQ(sheet->Width(), 8 * (270 + 6) + 6);
    EXPECT_EQ(sheet->Height(), 410 + 2 * 6);
    // The cells of the four levels are drawn, the other four are left as the gap colour.
    const auto cellCentre = [&](int i) { return sheet->At(6 + i * 276 + 135, 6 + 205); };
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE(cellCentre(i), cellCentre(7)) << i;
    }
}

TEST_F(RenderTest, APictureThatCannotBeWrittenFailsTheRun)
{
    // A full disk: /dev/full takes nothing, and refuses by name as through a link.
    std::filesystem::create_symlink("/dev/full", out / "full.png");
    for (const std::string& target : {std::string("/dev/full"), (out / "full.png").string()}) {
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"render", "a_tutor"}, std::vector<std::string>{"sheet"}}) {
            std::vector<std::string> args = command;
            args.insert(args.end(), {"--config", dir.string(), "--out", target});
            const ToolRun run = RunTool(args);
            EXPECT_EQ(run.code, 1) << command[0] << " " << target << ": " << run.err;
            // The message has to name the target as it was given, so for the link it shows the
            // link's own path and not /dev/full.
            EXPECT_NE(run.err.find("cannot write " + target + ": No space left on device"), std::string::npos)
                << run.err;
            // Success may be reported only once the data is really written, so a failed run must
            // not claim that it wrote a picture.
            EXPECT_EQ(run.out.find("wrote"), std::string::npos) << run.out;
        }
    }
}

TEST_F(RenderTest, MissingPicturesAreReported)
{
    // Only the fixture's copy of the skins changes; the shipped file it was read from stays as it
    // is.
    fixture.skins["LevelsSkins"][0]["ObstaclePrefabName"] = "skins/Meadow/NoSuchWall";
    fixture.Write();
    const ToolRun run = RunTool({"render", "a_2", "--config", dir.string(), "--out", (out / "x.png").string()});
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("template \"skins/Meadow/NoSuchWall\" is missing or invalid"), std::string::npos) << run.err;
    // Rendering names just the missing template, while check also names the field that refers to
    // it.
    const ToolRun check = RunTool({"check", "--config", dir.string()});
    EXPECT_NE(check.err.find("ObstaclePrefabName \"skins/Meadow/NoSuchWall\" names no template"), std::string::npos)
        << check.err;
}

} // namespace
} // namespace LevelToolTest
