#include "common/ChildProcess.hpp"
#include "common/TempDir.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string ReadFile(const std::filesystem::path& file)
{
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TestCommon::ProgramResult RunRobot(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), FENCELINE_ROBOT);
    return TestCommon::RunProgram({.argv = arguments}, std::chrono::minutes(5));
}

// The whole game as CI plays it: every shipped level, the selector, the replay, the defeat run and the sheet.
TEST(RobotRun, TheShippedGameIsPlayedToItsEndWithoutADifference)
{
    TestCommon::TempDir out("fenceline-robot-run");
    const std::filesystem::path sheet = out / "sheet.png";
    const TestCommon::ProgramResult run =
        RunRobot({"--out", out.Path().string(), "--jobs", "4", "--contact-sheet", sheet.string()});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("no differences"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("defeat run: "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("replay of level"), std::string::npos) << run.output;
    EXPECT_TRUE(std::filesystem::is_regular_file(sheet)) << run.output;
    EXPECT_NE(run.output.find("contact sheet: " + sheet.string()), std::string::npos) << run.output;
    EXPECT_EQ(ReadFile(out / "report.txt"), run.output);
}

// A level whose stored solution does not win: the robot's drawing differs from the game's verdict, and the
// report names that level and the step.
TEST(RobotRun, ALevelWhoseSolutionDoesNotWinIsNamedWithItsStep)
{
    TestCommon::TempDir dir("fenceline-robot-fault");
    const std::filesystem::path assets = dir / "assets";
    std::filesystem::copy(FENCELINE_ROBOT_ASSETS, assets, std::filesystem::copy_options::recursive);
    const std::filesystem::path configFile = assets / "config" / "LevelsConfigs.json";
    nlohmann::json config = nlohmann::json::parse(ReadFile(configFile));
    nlohmann::json* broken = nullptr;
    for (nlohmann::json& level : config.at("Levels")) {
        if (level.at("Id") == "meadow_03") {
            broken = &level;
        }
    }
    ASSERT_NE(broken, nullptr);
    nlohmann::json& solution = broken->at("RightSolution");
    solution.erase(solution.size() - 1);
    std::ofstream(configFile, std::ios::trunc) << config.dump(2);

    const TestCommon::ProgramResult run =
        RunRobot({"--out", (dir / "out").string(), "--assets", assets.string(), "--levels", "2-4", "--legs", "1",
                  "--no-defeat-run", "--no-sheet"});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("level 3 (meadow_03), step \"solution drawn\": "), std::string::npos) << run.output;
    // The rest of the leg is played from stored progress, so the level after it is still judged.
    EXPECT_NE(run.output.find("level 4: passed"), std::string::npos) << run.output;
}

// A tall phone with insets: the screens of a chapter's start (the lobby, the selector, the bush tutorial,
// the victory screens) must keep their checks there too, where the safe area moves the bars.
TEST(RobotRun, AChapterStartHoldsOnATallPhoneWithInsets)
{
    TestCommon::TempDir out("fenceline-robot-phone");
    const TestCommon::ProgramResult run =
        RunRobot({"--out", out.Path().string(), "--levels", "16-18", "--legs", "1", "--no-defeat-run", "--no-sheet",
                  "--window-size", "1080,2340", "--safe-area", "0,120,0,90"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("no differences"), std::string::npos) << run.output;
}

TEST(RobotRun, AWrongCommandLineIsRefusedWithAReason)
{
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--jobs", "0", "--out", "x"}, {"--levels", "5"}, {"--bogus"}, {}}) {
        const TestCommon::ProgramResult run = RunRobot(arguments);
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_NE(run.output.find("fenceline-robot: "), std::string::npos) << run.output;
    }
}

} // namespace
