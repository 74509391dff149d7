#include "SinkServer.hpp"

#include "common/TempDir.hpp"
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

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

extern char** environ;

// The game as players and tools start it: the real program, the shipped assets, a fresh data dir, and the
// local statistics sink in place of the statistics service.

namespace {

namespace fs = std::filesystem;

struct RunResult {
    int exitCode = -1;
    std::string output;  ///< stdout and stderr together
};

/// The environment of this process with `environment` laid over it, as "NAME=value" entries.
std::vector<std::string> EnvironmentWith(const std::map<std::string, std::string>& environment)
{
    std::vector<std::string> entries;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        if (environment.count(entry.substr(0, entry.find('='))) == 0) {
            entries.push_back(entry);
        }
    }
    for (const auto& [name, value] : environment) {
        entries.push_back(name + "=" + value);
    }
    return entries;
}

/// Starts the program (argv[0]) with its stdout and stderr in `outputFile`; 0 when it cannot be started.
pid_t Start(std::vector<std::string> argv, const std::map<std::string, std::string>& environment,
            const fs::path& outputFile)
{
    std::vector<char*> args;
    for (std::string& arg : argv) {
        args.push_back(arg.data());
    }
    args.push_back(nullptr);
    std::vector<std::string> envStrings = EnvironmentWith(environment);
    std::vector<char*> env;
    for (std::string& entry : envStrings) {
        env.push_back(entry.data());
    }
    env.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, argv.front().c_str(), &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : 0;
}

std::string ReadText(const fs::path& file)
{
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// Runs the game with the arguments and extra environment; a run that outlives the time limit is killed.
RunResult RunGame(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment,
                  const fs::path& outputFile)
{
    std::vector<std::string> argv = {"/usr/bin/timeout", "--kill-after=5", "120", FENCELINE_GAME};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    RunResult result;
    pid_t pid = Start(argv, environment, outputFile);
    if (pid == 0) {
        result.output = "could not start the game";
        return result;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.output = ReadText(outputFile);
    return result;
}

/// The wait status of the process once it ended, waiting at most `limit`; nullopt when it was still running,
/// and then it is killed so that the test goes on.
std::optional<int> WaitAtMost(pid_t pid, std::chrono::seconds limit)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status;
}

nlohmann::json ReadJson(const fs::path& file)
{
    std::ifstream in(file);
    return nlohmann::json::parse(in, nullptr, false);
}

void WriteText(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::trunc) << text; }

/// Width and height from a PNG file's header; {0, 0} when it is no PNG.
std::pair<int, int> PngSize(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    unsigned char header[24] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    if (!in || std::string(reinterpret_cast<char*>(header) + 1, 3) != "PNG") {
        return {0, 0};
    }
    auto word = [&](int at) {
        return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3];
    };
    return {word(16), word(20)};
}

class GameRun : public testing::Test {
protected:
    GameRun() : sink(Sink::SinkServerSettings{.port = 0, .out = work / "sink.jsonl"}) { sink.Start(); }
    ~GameRun() override { sink.Stop(); }

    RunResult Run(const std::vector<std::string>& arguments, std::map<std::string, std::string> environment = {})
    {
        environment.emplace("FENCELINE_STATS_URL", sink.BaseUrl() + "/event");
        environment.emplace("FENCELINE_FLOGS_URL", sink.BaseUrl() + "/addlog");
        environment.emplace("LC_ALL", "en_US.UTF-8");
        RunResult result = RunGame(arguments, environment, work / ("run" + std::to_string(++runs) + ".log"));
        return result;
    }

    /// Starts the game itself (no time limit around it, so that signals reach it); 0 when it cannot start.
    pid_t StartGame(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> argv = {FENCELINE_GAME};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::map<std::string, std::string> environment = {{"FENCELINE_STATS_URL", sink.BaseUrl() + "/event"},
                                                          {"FENCELINE_FLOGS_URL", sink.BaseUrl() + "/addlog"},
                                                          {"LC_ALL", "en_US.UTF-8"}};
        return Start(argv, environment, work / ("run" + std::to_string(++runs) + ".log"));
    }
    std::string LastOutput() const { return ReadText(work / ("run" + std::to_string(runs) + ".log")); }

    /// The events the sink received so far, in arrival order.
    std::vector<nlohmann::json> SinkEvents() const
    {
        std::vector<nlohmann::json> events;
        std::ifstream in(work / "sink.jsonl");
        for (std::string line; std::getline(in, line);) {
            nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
            if (record.is_object() && record.value("kind", "") == "event") {
                events.push_back(record);
            }
        }
        return events;
    }
    static std::vector<nlohmann::json> OfType(const std::vector<nlohmann::json>& events, const std::string& type)
    {
        std::vector<nlohmann::json> found;
        for (const nlohmann::json& record : events) {
            if (record["event"].value("type", "") == type) {
                found.push_back(record);
            }
        }
        return found;
    }

    TestCommon::TempDir work{"fenceline-e2e"};
    fs::path data = work.Path() / "data";
    Sink::SinkServer sink;
    int runs = 0;
};

TEST_F(GameRun, AFirstRunRegistersAndASecondCountsTheVisit)
{
    RunResult first = Run({"--headless", "--frames", "120", "--data-dir", data.string()});
    ASSERT_EQ(first.exitCode, 0) << first.output;

    nlohmann::json prefs = ReadJson(data / "prefs.json");
    ASSERT_TRUE(prefs.is_object()) << first.output;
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
    EXPECT_EQ(registrations[0]["event"]["uid/s"], prefs["AppId"]);
    for (const nlohmann::json& record : events) {
        EXPECT_TRUE(record["valid"].get<bool>()) << record.dump();
    }

    RunResult second = Run({"--headless", "--frames", "120", "--data-dir", data.string()});
    ASSERT_EQ(second.exitCode, 0) << second.output;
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
    EXPECT_EQ(prefs["LevelIdxToPlay"], 1);
    EXPECT_EQ(prefs["CurLevelIdx"], 1);
}

TEST_F(GameRun, AnUnknownSceneIsRefused)
{
    RunResult run = Run({"--headless", "--frames", "5", "--data-dir", data.string(), "--scene", "Lobby"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.output.find("there is no scene \"Lobby\""), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(data / "prefs.json"));
}

/// The console lines of a run that begin with the prefix ("[Error] ", say).
std::vector<std::string> LinesStartingWith(const std::string& output, const std::string& prefix)
{
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(prefix)) {
            lines.push_back(line);
        }
    }
    return lines;
}

TEST_F(GameRun, AWrongStatisticsAddressCostsTheStatisticsNotTheGame)
{
    RunResult run = Run({"--headless", "--frames", "60", "--data-dir", data.string()},
                        {{"FENCELINE_STATS_URL", "ftp://127.0.0.1/event"}});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    std::vector<std::string> errors = LinesStartingWith(run.output, "[Error] ");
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
    fs::copy(TestCommon::AssetsDir(), assets, fs::copy_options::recursive);
    std::ofstream(assets / "config" / "LevelsConfigs.json", std::ios::trunc) << "{\"Levels\": [{\"Id\": 5}]}";
    RunResult run = Run({"--headless", "--frames", "60", "--data-dir", data.string()},
                        {{"FENCELINE_ASSETS_DIR", assets.string()}});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("The game cannot start: configuration text \"LevelsConfigs\" cannot be loaded"),
              std::string::npos)
        << run.output;
}

TEST_F(GameRun, AScriptedRunPlaysItsCommandsAndDumpsItsState)
{
    fs::path script = work.Path() / "script.txt";
    fs::path dump = work.Path() / "state.json";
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
    EXPECT_EQ(ReadJson(work.Path() / "frame30.json")["frame"], 30);
    EXPECT_FALSE(fs::exists(work.Path() / "never.json"));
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
    EXPECT_EQ(ReadJson(dump)["frame"], 4);
}

TEST_F(GameRun, AScriptPressOfAMissingElementIsReportedAndTheRunGoesOn)
{
    fs::path script = work.Path() / "script.txt";
    fs::path dump = work.Path() / "state.json";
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

    RunResult missing = Run({"--headless", "--data-dir", data.string(), "--input-script",
                             (work.Path() / "absent.txt").string()});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.output.find("absent.txt cannot be read: there is no such file"), std::string::npos)
        << missing.output;

    RunResult noFolder = Run({"--headless", "--frames", "5", "--data-dir", data.string(), "--dump-state",
                              (work.Path() / "absent" / "state.json").string()});
    EXPECT_EQ(noFolder.exitCode, 2);
    EXPECT_NE(noFolder.output.find("does not exist"), std::string::npos) << noFolder.output;
    EXPECT_FALSE(fs::exists(data / "prefs.json"));
}

TEST_F(GameRun, AStateThatCannotBeWrittenFailsTheRun)
{
    // A folder where the file should go: the rename over it fails at the end of the run.
    fs::create_directories(work.Path() / "taken");
    RunResult run = Run({"--headless", "--frames", "5", "--data-dir", data.string(), "--dump-state",
                         (work.Path() / "taken").string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("state dump " + (work.Path() / "taken").string() + " not written"), std::string::npos)
        << run.output;
    EXPECT_TRUE(fs::is_directory(work.Path() / "taken"));
}

TEST_F(GameRun, ASignalEndsAStartUpThatIsStuck)
{
    // Opening a FIFO for reading waits for a writer that never comes; start-up no longer opens one, and whatever
    // else may hold it, a signal must still end it.
    fs::create_directories(data);
    ASSERT_EQ(mkfifo((data / "device-id").c_str(), 0644), 0);
    pid_t game = StartGame({"--headless", "--data-dir", data.string()});
    ASSERT_NE(game, 0);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    kill(game, SIGTERM);
    std::optional<int> status = WaitAtMost(game, std::chrono::seconds(10));
    ASSERT_TRUE(status.has_value()) << "the game outlived SIGTERM by 10 s\n" << LastOutput();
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
    while (OfType(SinkEvents(), "session_start").empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    bool looping = !OfType(SinkEvents(), "session_start").empty();
    kill(game, SIGTERM);
    std::optional<int> status = WaitAtMost(game, std::chrono::seconds(10));
    ASSERT_TRUE(looping) << "no session event in 60 s\n" << LastOutput();
    ASSERT_TRUE(status.has_value()) << "the game outlived SIGTERM by 10 s\n" << LastOutput();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status << "\n" << LastOutput();
    EXPECT_EQ(PngSize(shot), (std::pair{540, 960})) << "the run ended as a quit does, with its picture";
}

TEST_F(GameRun, FifosAndDevicesInTheDataDirNeitherHangNorStopTheGame)
{
    fs::create_directories(data);
    ASSERT_EQ(mkfifo((data / "device-id").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", data / "advertiser-id");
    fs::create_symlink("/dev/zero", data / "prefs.json");
    pid_t game = StartGame({"--headless", "--frames", "60", "--data-dir", data.string()});
    ASSERT_NE(game, 0);
    std::optional<int> status = WaitAtMost(game, std::chrono::seconds(60));
    ASSERT_TRUE(status.has_value()) << "the game did not end its 60 frames within 60 s\n" << LastOutput();
    std::string output = LastOutput();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status << "\n" << output;
    for (const std::string& expected :
         {"preferences file " + (data / "prefs.json").string() + " cannot be read (it is a device",
          "device identifier in " + (data / "device-id").string() + " cannot be read (it is a FIFO",
          "advertiser identifier in " + (data / "advertiser-id").string() + " cannot be read (it is a device"}) {
        EXPECT_NE(output.find(expected), std::string::npos) << expected << "\n" << output;
    }
    EXPECT_TRUE(fs::is_fifo(data / "device-id"));
    EXPECT_EQ(fs::read_symlink(data / "prefs.json"), "/dev/zero");
    EXPECT_EQ(fs::read_symlink(data / "advertiser-id"), "/dev/zero");
    std::vector<nlohmann::json> sessions = OfType(SinkEvents(), "session_start");
    ASSERT_EQ(sessions.size(), 1u) << output;
    EXPECT_EQ(sessions[0]["event"]["session_id/ui64"], 1) << "the visit is counted in memory";
}

TEST_F(GameRun, AScreenshotOnAFullDiskFailsTheRun)
{
    fs::create_symlink("/dev/full", work.Path() / "full.png");
    for (const std::string& target : {std::string("/dev/full"), (work.Path() / "full.png").string()}) {
        RunResult run = Run({"--headless", "--frames", "5", "--data-dir", data.string(), "--screenshot", target});
        EXPECT_EQ(run.exitCode, 1) << target << "\n" << run.output;
        EXPECT_NE(run.output.find("screenshot " + target + " not written: No space left on device"), std::string::npos)
            << run.output;
    }
}

} // namespace
