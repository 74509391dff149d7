#include "common/BenchTargets.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

// The game as a player starts it, headless: from the moment the process is started to the moment its first
// lobby frame has been drawn. The start scene makes the services in its first frame (frame 0, black) and
// loads the lobby at its end, so the lobby's first frame is frame 1; the run's input script writes a state
// dump right after frame 1 is drawn and quits, and the dump file's modification time marks that moment.

namespace {

namespace fs = std::filesystem;

constexpr double kTargetMilliseconds = 150;

std::vector<double> g_lobbyFrame;  // ms from process start to the lobby's first frame
std::vector<double> g_blackFrame;  // ms to frame 0 (the start scene, before the lobby)
std::vector<double> g_exit;        // ms to the end of the process

std::int64_t RealtimeNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::int64_t ModifiedNanoseconds(const fs::path& file)
{
    struct stat info {};
    if (stat(file.c_str(), &info) != 0) {
        return -1;
    }
    return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

void BM_StartupToFirstLobbyFrame(benchmark::State& state)
{
    const fs::path work = fs::temp_directory_path() / ("fenceline-startup-" + std::to_string(getpid()));
    fs::create_directories(work);
    const fs::path script = work / "script.txt";
    const fs::path black = work / "frame0.json";
    const fs::path lobby = work / "frame1.json";
    const fs::path data = work / "data";
    std::ofstream(script, std::ios::trunc) << "@0 dump " << black.string() << "\n@1 dump " << lobby.string()
                                           << "\n@1 quit\n";
    std::vector<std::string> argv = {FENCELINE_GAME, "--headless", "--data-dir", data.string(), "--input-script",
                                     script.string()};
    std::vector<char*> args;
    for (std::string& arg : argv) {
        args.push_back(arg.data());
    }
    args.push_back(nullptr);
    // A port nothing listens on: the statistics of these runs go nowhere, and no running sink sees them.
    std::vector<std::string> envStrings = {"FENCELINE_STATS_URL=http://127.0.0.1:9/event",
                                           "FENCELINE_FLOGS_URL=http://127.0.0.1:9/addlog", "LC_ALL=en_US.UTF-8"};
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        if (entry.rfind("FENCELINE_", 0) != 0 && entry.rfind("LC_ALL=", 0) != 0) {
            envStrings.push_back(entry);
        }
    }
    std::vector<char*> env;
    for (std::string& entry : envStrings) {
        env.push_back(entry.data());
    }
    env.push_back(nullptr);

    for (auto _ : state) {
        // Every run is a first run: no preferences yet, as for a new player.
        fs::remove_all(data);
        fs::remove(black);
        fs::remove(lobby);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const std::int64_t start = RealtimeNanoseconds();
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, argv.front().c_str(), &actions, nullptr, args.data(), env.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            state.SkipWithError("the game cannot be started");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        const std::int64_t end = RealtimeNanoseconds();
        const std::int64_t lobbyAt = ModifiedNanoseconds(lobby);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || lobbyAt < 0) {
            state.SkipWithError("the game did not draw its first lobby frame and quit cleanly");
            break;
        }
        const double toLobby = static_cast<double>(lobbyAt - start) / 1e6;
        g_lobbyFrame.push_back(toLobby);
        g_blackFrame.push_back(static_cast<double>(ModifiedNanoseconds(black) - start) / 1e6);
        g_exit.push_back(static_cast<double>(end - start) / 1e6);
        state.SetIterationTime(toLobby / 1e3);
    }
    state.counters["frame0_ms"] = BenchCommon::Median(g_blackFrame);
    state.counters["exit_ms"] = BenchCommon::Median(g_exit);
    fs::remove_all(work);
}
BENCHMARK(BM_StartupToFirstLobbyFrame)->UseManualTime()->Iterations(25)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_lobbyFrame.empty()) {
        std::printf("\n%s\n%s\n%s\n",
                    BenchCommon::TargetLine("start-up to the first lobby frame, headless, median of " +
                                                std::to_string(g_lobbyFrame.size()) + " runs",
                                            BenchCommon::Median(g_lobbyFrame), {kTargetMilliseconds, "ms"})
                        .c_str(),
                    BenchCommon::FigureLine("of which to the start scene's frame 0", BenchCommon::Median(g_blackFrame), "ms").c_str(),
                    BenchCommon::FigureLine("the whole run, quit and shutdown included", BenchCommon::Median(g_exit), "ms").c_str());
    }
    return 0;
}
