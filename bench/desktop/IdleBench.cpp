// The game's cost while nothing moves: the real program in a real window (Xvfb with a window manager, the
// renderer SDL picks there), on the start scenes, measured from outside through /proc. Prints each figure
// with its target and whether it is met.

#include "common/BenchTargets.hpp"
#include "common/ChildProcess.hpp"
#include "common/TempDir.hpp"
#include "common/display/XvfbDisplay.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <signal.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr double kMaxIdleCorePercent = 5.0;
constexpr double kDisplayRate = 60.0;  // what Xvfb's one mode stands for: SDL hears no rate from it
constexpr auto kWarmUp = 3s;
constexpr auto kMeasured = 10s;

/// User and system CPU time of a process so far, in seconds; negative when it is gone.
double CpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name may hold spaces: the fields are counted from the closing parenthesis.
    std::size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return -1;
    }
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double utime = 0;
    double stime = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14) {
            utime = std::stod(field);
        } else if (index == 15) {
            stime = std::stod(field);
            break;
        }
    }
    return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct IdleFigures {
    double corePercent = -1;
    double shownPerSecond = -1;
    double framesPerSecond = -1;
};

IdleFigures g_figures;

void BM_IdleStartScenes(benchmark::State& state)
{
    for (auto _ : state) {
        TestCommon::TempDir work("fenceline-idle");
        TestDisplay::XvfbDisplay display({.width = 1280, .height = 1024, .logDir = work.Path()});
        const std::string dump = (work / "state.json").string();
        TestCommon::ChildProcess& game =
            display.Start("game", {FENCELINE_GAME, "--data-dir", (work / "data").string(), "--dump-state", dump},
                          {{"SDL_AUDIODRIVER", "dummy"},
                           {"FENCELINE_STATS_URL", "http://127.0.0.1:9/event"},
                           {"FENCELINE_FLOGS_URL", "http://127.0.0.1:9/addlog"}});
        auto started = std::chrono::steady_clock::now();
        if (!display.WaitForWindow(game.Pid())) {
            state.SkipWithError("the game showed no window");
            return;
        }
        std::this_thread::sleep_for(kWarmUp);
        double before = CpuSeconds(game.Pid());
        auto from = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(kMeasured);
        double after = CpuSeconds(game.Pid());
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
        // SIGTERM ends the game as closing the window does, and the state dump tells its frame counts.
        kill(game.Pid(), SIGTERM);
        game.Wait(20s);
        double lifetime = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::ifstream in(dump);
        nlohmann::json facts = nlohmann::json::parse(in, nullptr, false);
        if (before < 0 || after < 0 || !facts.is_object() || !facts["window"].is_object()) {
            state.SkipWithError("the game ended before it was measured");
            return;
        }
        g_figures.corePercent = (after - before) / wall * 100.0;
        g_figures.shownPerSecond = facts["window"]["framesShown"].get<double>() / lifetime;
        g_figures.framesPerSecond = facts["window"]["frames"].get<double>() / lifetime;
        state.counters["core_percent"] = g_figures.corePercent;
        state.counters["shown_per_s"] = g_figures.shownPerSecond;
        state.counters["frames_per_s"] = g_figures.framesPerSecond;
    }
}
BENCHMARK(BM_IdleStartScenes)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_figures.corePercent >= 0) {
        using BenchCommon::TargetLine;
        const std::string over = " (Xvfb, " + std::to_string(kMeasured.count()) + " s)";
        // Half a frame of slack on the rates: the count of a second that began mid-frame.
        std::printf("\n%s\n%s\n%s\n",
                    TargetLine("idle start scenes: CPU of one core" + over, g_figures.corePercent,
                               {kMaxIdleCorePercent, "%"})
                        .c_str(),
                    TargetLine("idle start scenes: frames run per second", g_figures.framesPerSecond,
                               {kDisplayRate + 0.5, "/s"})
                        .c_str(),
                    TargetLine("idle start scenes: frames drawn and presented per second", g_figures.shownPerSecond,
                               {kDisplayRate + 0.5, "/s"})
                        .c_str());
    }
    return 0;
}
