/*
 * Runs the built game as a separate process and judges it from outside: by exit code, console
 * text, preferences file, pictures, state dumps and the events the sink received. Tests of a run
 * that ends by itself use Run; those that send a signal or plant files that could block the game
 * use StartGame and WaitAtMost, so that a hang becomes a failure. Runs within one test share its
 * data dir and sink, which lets a later run meet what an earlier one stored. The expected exit
 * codes are 0 for a normal end, 1 for a failure in start-up data or in writing a result, and 2 for
 * refused arguments.
 */
#include "GameRunFixture.hpp"

#include "common/TestPaths.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
using E2E::GameRun;
using E2E::ReadText;
using E2E::WaitAtMost;
using E2E::LinesStartingWith;
using E2E::PngSize;
using E2E::ReadJson;
using E2E::RunResult;
using E2E::WriteText;

TEST_F(GameRun, AFirstRunRegistersAndASecondCountsTheVisit)
{
    RunResult first = Run({"--headless", "--frames", "120", "--data-dir", data.string()});
    ASSERT_EQ(first.exitCode, 0) << first.output;

    nlohmann::json prefs = ReadJson(data / "prefs.json");
    ASSERT_TRUE(prefs.is_object()) << first.output;
    // The keys are checked first, because reading a missing one with [] below would add a null to
    // this copy and blur the failure.
    for (const char* key : {"AppId", "RegDateKey", "VisitsKey", "Localization"}) {
        EXPECT_TRUE(prefs.contains(key)) << key;
    }
    EXPECT_EQ(prefs["VisitsKey"], 1);
    EXPECT_EQ(prefs["Localization"], "English");

    std::vector<nlohmann::json> events = SinkEvents();
    std::vector<nlohmann::json> registrations = OfType(events, "registration");
    std::vector<nlohmann::json> sessions = OfType(events, "session_start");
    ASSERT_EQ(registrations.size(), 1u) << first.output;
    ASSERT_EQ(sessions.size(), 1u) << first.output;
    EXPECT_EQ(sessions[0]["event"]["session_id/ui64"], 1);
    // The identity sent to the statistics must be the one stored on disk, which is how the second
    // run can be known as the same player.
    EXPECT_EQ(registrations[0]["event"]["uid/s"], prefs["AppId"]);
    for (const nlohmann::json& record : events) {
        EXPECT_TRUE(record["valid"].get<bool>()) << record.dump();
    }

    // The same data dir again: the stored visit count is what makes this the second session and
    // keeps the registration from being repeated.
    RunResult second = Run({"--headless", "--frames", "120", "--data-dir", data.string()});
    ASSERT_EQ(second.exitCode, 0) << second.output;
    // The sink's list still holds the first run's events, so one registration and two sessions are
    // expected in total, with the new session at index 1.
    events = SinkEvents();
    EXPECT_EQ(OfType(events, "registration").size(), 1u) << "a known player registers once";
    sessions = OfType(events, "session_start");
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[1]["event"]["session_id/ui64"], 2);
    EXPECT_EQ(ReadJson(data / "prefs.json")["VisitsKey"], 2);
}

TEST_F(GameRun, ALevelCanBeOpenedDirectlyAndPictured)
{
    fs::path shot = work.Path() / "level.png";
    RunResult run = Run({"--headless", "--frames", "30", "--data-dir", data.string(), "--scene", "GameLevel",
                         "--level", "2", "--safe-area", "0,80,0,40", "--screenshot", shot.string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_GT(fs::file_size(shot), 0u);
    nlohmann::json prefs = ReadJson(data / "prefs.json");
    // The command line counts levels from 1 and the preferences from 0, so --level 2 is stored as
    // 1.
    EXPECT_EQ(prefs["LevelIdxToPlay"], 1);
    EXPECT_EQ(prefs["CurLevelIdx"], 1);
}

TEST_F(GameRun, AnUnknownSceneIsRefused)
{
    RunResult run = Run({"--headless", "--frames", "5", "--data-dir", data.string(), "--scene", "Lobby"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.output.find("there is no scene \"Lobby\""), std::string::npos) << run.output;
    // The refusal has to come before anything is saved: a preferences file here would mean that a
    // visit was counted.
    EXPECT_FALSE(fs::exists(data / "prefs.json"));
}

TEST_F(GameRun, AWrongStatisticsAddressCostsTheStatisticsNotTheGame)
{
    RunResult run = Run({"--headless", "--frames", "60", "--data-dir", data.string()},
                        {{"FENCELINE_STATS_URL", "ftp://127.0.0.1/event"}});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    std::vector<std::string> errors = LinesStartingWith(run.output, "[Error] ");
    // Exactly one error is wanted: the bad address is reported once and not again for each event
    // that cannot be sent.
    ASSERT_EQ(errors.size(), 1u) << run.output;
    EXPECT_NE(errors[0].find("no statistics this run"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("FENCELINE_STATS_URL"), std::string::npos) << errors[0];
    EXPECT_TRUE(LinesStartingWith(run.output, "[Exception] ").empty()) << run.output;
    EXPECT_TRUE(SinkEvents().empty());
    EXPECT_EQ(ReadJson(data / "prefs.json")["VisitsKey"], 1) << "the player was still counted";
}

TEST_F(GameRun, BrokenShippedDataEndsTheRunWithAClearError)
{
    fs::path assets = work.Path() / "assets";
    // The test damages a copy, so the shipped assets stay whole for the other tests. The remaining
    // files are intact, which pins the failure on the one configuration.
    fs::copy(TestCommon::AssetsDir(), assets, fs::copy_options::recursive);
    std::ofstream(assets / "config" / "LevelsConfigs.json", std::ios::trunc) << "{\"Levels\": [{\"Id\": 5}]}";
    RunResult run = Run({"--headless", "--frames", "60", "--data-dir", data.string()},
                        {{"FENCELINE_ASSETS_DIR", assets.string()}});
    // 1 tells a failed start from the 2 that refused arguments give.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("The game cannot start: configuration text \"LevelsConfigs\" cannot be loaded"),
              std::string::npos)
        << run.output;
}

TEST_F(GameRun, AScriptedRunPlaysItsCommandsAndDumpsItsState)
{
    fs::path script = work.Path() / "script.txt";
    fs::path dump = work.Path() / "state.json";
    // "@" names a frame and "+" counts on from the command before it, so "+10" after "@20" dumps
    // at frame 30. The quit at 45 comes before the dump at 90, whose file must therefore never
    // appear.
    WriteText(script, "# a look at the start of the game\n"
                      "@10 key Escape\n"
                      "@20 shot " + (work.Path() / "frame20.png").string() + "\n"
                      "+10 dump " + (work.Path() / "frame30.json").string() + "\n"
                      "@45 quit\n"
                      "@90 dump " + (work.Path() / "never.json").string() + "\n");
    RunResult first = Run({"--headless", "--data-dir", data.string(), "--input-script", script.string(),
                           "--dump-state", dump.string()});
    ASSERT_EQ(first.exitCode, 0) << first.output;

    nlohmann::json state = ReadJson(dump);
    ASSERT_TRUE(state.is_object()) << first.output;
    EXPECT_EQ(state["frame"], 45) << "quit ends the run after its frame";
    EXPECT_EQ(state["scene"], "LobbyScene");
    EXPECT_TRUE(state["ui"].is_array());
    EXPECT_EQ(state["prefs"]["VisitsKey"], 1);
    EXPECT_EQ(state["prefs"]["Localization"], "English");
    EXPECT_EQ(state["prefs"]["AppId"], ReadJson(data / "prefs.json")["AppId"]) << "the dump shows the stored values";
    // Confirms the relative step: 20 + 10 = 30.
    EXPECT_EQ(ReadJson(work.Path() / "frame30.json")["frame"], 30);
    EXPECT_FALSE(fs::exists(work.Path() / "never.json"));
    // 540 by 960 is the size of the picture when the command line asks for no other.
    EXPECT_EQ(PngSize(work.Path() / "frame20.png"), (std::pair{540, 960}));

    // Without a quit a headless run ends with the frame of its last command; a second run sees the first one's
    // preferences.
    WriteText(script, "@3 drag 10 10 100 100 5\n");
    RunResult second = Run({"--headless", "--data-dir", data.string(), "--input-script", script.string(),
                            "--dump-state", dump.string()});
    ASSERT_EQ(second.exitCode, 0) << second.output;
    state = ReadJson(dump);
    EXPECT_EQ(state["frame"], 9) << "down at 3, moves at 4 to 8, up at 9";
    EXPECT_EQ(state["prefs"]["VisitsKey"], 2);

    // --frames cuts a script short.
    RunResult third = Run({"--headless", "--frames", "5", "--data-dir", data.string(), "--input-script",
                           script.string(), "--dump-state", dump.string()});
    ASSERT_EQ(third.exitCode, 0) << third.output;
    // Frames count from 0, so five frames are 0 to 4. The drag, which would last until frame 9, is
    // cut off in the middle.
    EXPECT_EQ(ReadJson(dump)["frame"], 4);
}

TEST_F(GameRun, AScriptPressOfAMissingElementIsReportedAndTheRunGoesOn)
{
    fs::path script = work.Path() / "script.txt";
    fs::path dump = work.Path() / "state.json";
    // The dump three frames after the failing press is the proof that the run went on. It is also
    // the last command, so the run ends there without a quit.
    WriteText(script, "@5 press Canvas/Play\n@8 dump " + dump.string() + "\n");
    RunResult run = Run({"--headless", "--data-dir", data.string(), "--input-script", script.string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("input script " + script.string() +
                              " line 1 (frame 5): press Canvas/Play: no interface element has this path"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(ReadJson(dump)["frame"], 8);
}

TEST_F(GameRun, ABadScriptIsRefusedBeforeTheRunStarts)
{
    fs::path script = work.Path() / "script.txt";
    fs::path dump = work.Path() / "state.json";
    WriteText(script, "@0 key R\n\n@5 jump 3 4\n@9 quit\n");
    RunResult run = Run({"--headless", "--data-dir", data.string(), "--input-script", script.string(),
                         "--dump-state", dump.string()});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.output.find("fenceline: input script " + script.string() + " line 3: unknown command \"jump\""),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(fs::exists(data / "prefs.json")) << "nothing ran";
    EXPECT_FALSE(fs::exists(dump));

    // A script that is not there is refused in the same way, with the same exit code.
    RunResult missing = Run({"--headless", "--data-dir", data.string(), "--input-script",
                             (work.Path() / "absent.txt").string()});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.output.find("absent.txt cannot be read: there is no such file"), std::string::npos)
        << missing.output;

    // The folder for the dump is checked before the run, so a long run is not played only to lose
    // its result.
    RunResult noFolder = Run({"--headless", "--frames", "5", "--data-dir", data.string(), "--dump-state",
                              (work.Path() / "absent" / "state.json").string()});
    EXPECT_EQ(noFolder.exitCode, 2);
    EXPECT_NE(noFolder.output.find("does not exist"), std::string::npos) << noFolder.output;
    // The three runs share this data dir, so the check covers them together: none got as far as
    // saving a visit.
    EXPECT_FALSE(fs::exists(data / "prefs.json"));
}

TEST_F(GameRun, AStateThatCannotBeWrittenFailsTheRun)
{
    // A folder where the file should go: the rename over it fails at the end of the run.
    fs::create_directories(work.Path() / "taken");
    RunResult run = Run({"--headless", "--frames", "5", "--data-dir", data.string(), "--dump-state",
                         (work.Path() / "taken").string()});
    // The arguments were accepted and the frames played, hence 1 and not the 2 of a refused
    // command line.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("state dump " + (work.Path() / "taken").string() + " not written"), std::string::npos)
        << run.output;
    // The failed write must leave what stood at the target as it was.
    EXPECT_TRUE(fs::is_directory(work.Path() / "taken"));
}

TEST_F(GameRun, ASignalEndsAStartUpThatIsStuck)
{
    // Opening a FIFO for reading waits for a writer that never comes; start-up no longer opens one, and whatever
    // else may hold it, a signal must still end it.
    fs::create_directories(data);
    ASSERT_EQ(mkfifo((data / "device-id").c_str(), 0644), 0);
    // StartGame puts no timeout program in between, so this pid is the game's own and the signal
    // goes straight to it.
    pid_t game = StartGame({"--headless", "--data-dir", data.string()});
    ASSERT_NE(game, 0);
    // Gives the program time to get into its start-up before the signal comes.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    kill(game, SIGTERM);
    std::optional<int> status = WaitAtMost(game, std::chrono::seconds(10));
    ASSERT_TRUE(status.has_value()) << "the game outlived SIGTERM by 10 s\n" << LastOutput();
    // Two ends are accepted, because the signal may come before or after the game handles it: a
    // clean exit with 0, or death by the signal's default action.
    EXPECT_TRUE((WIFEXITED(*status) && WEXITSTATUS(*status) == 0) ||
                (WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM))
        << "wait status " << *status << "\n" << LastOutput();
}

TEST_F(GameRun, ASignalInTheFrameLoopEndsTheRunAsAQuitDoes)
{
    fs::path shot = work.Path() / "last.png";
    pid_t game = StartGame({"--headless", "--data-dir", data.string(), "--screenshot", shot.string()});
    ASSERT_NE(game, 0);
    // The session event is sent by the web requests the frames advance: once it arrived, the loop runs.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polls the sink's file while the game runs. The deadline keeps a game that never sends the
    // event from holding the test for good.
    while (OfType(SinkEvents(), "session_start").empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The result is kept and asserted only after the kill and the wait, because a failed ASSERT
    // leaves the test at once and would leave the game running.
    bool looping = !OfType(SinkEvents(), "session_start").empty();
    kill(game, SIGTERM);
    std::optional<int> status = WaitAtMost(game, std::chrono::seconds(10));
    ASSERT_TRUE(looping) << "no session event in 60 s\n" << LastOutput();
    ASSERT_TRUE(status.has_value()) << "the game outlived SIGTERM by 10 s\n" << LastOutput();
    // Stricter than for a signal during start-up: here the loop is known to run, so death by the
    // signal is not accepted.
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status << "\n" << LastOutput();
    EXPECT_EQ(PngSize(shot), (std::pair{540, 960})) << "the run ended as a quit does, with its picture";
}

TEST_F(GameRun, FifosAndDevicesInTheDataDirNeitherHangNorStopTheGame)
{
    // The game would otherwise find an empty place, so the folder and the odd entries have to be
    // there before it starts.
    fs::create_directories(data);
    ASSERT_EQ(mkfifo((data / "device-id").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", data / "advertiser-id");
    // /dev/zero never reports an end of file, so a plain read to the end would not finish. The
    // FIFO covers the other case, an open that waits for a writer.
    fs::create_symlink("/dev/zero", data / "prefs.json");
    pid_t game = StartGame({"--headless", "--frames", "60", "--data-dir", data.string()});
    ASSERT_NE(game, 0);
    // No timeout program guards this run; the limit here is what turns a hang into a failure.
    std::optional<int> status = WaitAtMost(game, std::chrono::seconds(60));
    ASSERT_TRUE(status.has_value()) << "the game did not end its 60 frames within 60 s\n" << LastOutput();
    std::string output = LastOutput();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status << "\n" << output;
    // Each of the three entries must be named in the output together with the kind of thing found
    // in its place.
    for (const std::string& expected :
         {"preferences file " + (data / "prefs.json").string() + " cannot be read (it is a device",
          "device identifier in " + (data / "device-id").string() + " cannot be read (it is a FIFO",
          "advertiser identifier in " + (data / "advertiser-id").string() + " cannot be read (it is a device"}) {
        EXPECT_NE(output.find(expected), std::string::npos) << expected << "\n" << output;
    }
    EXPECT_TRUE(fs::is_fifo(data / "device-id"));
    // read_symlink looks at the link itself and not at its target, so this shows that saving did
    // not replace the link by a regular file.
    EXPECT_EQ(fs::read_symlink(data / "prefs.json"), "/dev/zero");
    EXPECT_EQ(fs::read_symlink(data / "advertiser-id"), "/dev/zero");
    std::vector<nlohmann::json> sessions = OfType(SinkEvents(), "session_start");
    ASSERT_EQ(sessions.size(), 1u) << output;
    EXPECT_EQ(sessions[0]["event"]["session_id/ui64"], 1) << "the visit is counted in memory";
}

TEST_F(GameRun, AScreenshotOnAFullDiskFailsTheRun)
{
    // Writes to /dev/full fail with ENOSPC, which stands in for a full disk without filling one.
    fs::create_symlink("/dev/full", work.Path() / "full.png");
    // The device is given once directly and once through a link with an ordinary picture name;
    // both must fail with the same message, naming the path as it was given.
    for (const std::string& target : {std::string("/dev/full"), (work.Path() / "full.png").string()}) {
        RunResult run = Run({"--headless", "--frames", "5", "--data-dir", data.string(), "--screenshot", target});
        EXPECT_EQ(run.exitCode, 1) << target << "\n" << run.output;
        EXPECT_NE(run.output.find("screenshot " + target + " not written: No space left on device"), std::string::npos)
            << run.output;
    }
}

} // namespace
