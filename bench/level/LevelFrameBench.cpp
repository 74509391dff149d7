// Frames of the real level scene at 540 x 960, with input through the input system as a finger gives it:
// headless, and the drag also in a real window (on the display the environment names).
//
// Drag: a graveyard level with three kept fences (one of its three rooms still open); a fourth line is being
// drawn and the finger sweeps along a row of the open room one grid point a frame, so every frame the drawer
// walks the line again from its start; the share of frames in which the line's end moved is reported.
//
// Defeat: another graveyard level whose four lines are all used on fences that shut no zombie off, so
// three zombies walk to three humans; the defeat screen opens 3 s into the walk, while they still walk. The
// frames of its opening are the figure held against the budget; the walk before it is reported beside it.

#include "level/LevelFrameBench.hpp"

#include "app/scenes/GameLogic.hpp"
#include "app/screens/ScreenOverlay.hpp"
#include "common/BenchTargets.hpp"
#include "engine/render/Window.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/ui/InputSystem.hpp"
#include "game/level/CrossLine.hpp"
#include "game/level/LinesDrawer.hpp"
#include "level/LevelWorld.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

/// CPU time of every thread of the process so far, in milliseconds: a renderer may draw on threads of its own.
double ProcessCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

double Max(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

/// One timed frame in milliseconds.
template <class Before>
double TimedFrame(LevelWorld& world, Before&& before)
{
    const auto start = Clock::now();
    before();
    world.Frame();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Line {
    GridPoint from;
    GridPoint to;
};

/// Draws the lines one after another and checks that each was kept.
bool DrawKeptLines(LevelWorld& world, const std::vector<Line>& lines, std::string& error)
{
    for (const Line& line : lines) {
        const std::size_t before = world.Logic().Lines().size();
        world.DrawLine(line.from, line.to);
        world.Frame();
        if (world.Logic().Lines().size() != before + 1) {
            error = "the line from (" + std::to_string(line.from.x) + ", " + std::to_string(line.from.y) +
                    ") was not kept";
            return false;
        }
    }
    return true;
}

// graveyard_14: three rooms; the fences shut the top room's two humans and the bottom room's passage, and
// leave the middle room open (its zombie still reaches its human), with one line left.
const char* const kDragLevel = "graveyard_14";
const std::vector<Line> kDragKeptLines = {{{23, 27}, {23, 31}}, {{10, 33}, {10, 37}}, {{22, 3}, {22, 9}}};
constexpr GridPoint kDragStart{12, 16};
constexpr int kSweepRow = 22;
constexpr int kSweepFrom = 14;
constexpr int kSweepTo = 30;

void DragFrames(benchmark::State& state, LevelWorldSettings settings)
{
    std::vector<double> frameMs;
    int keptAtEnd = -1;
    int endMoved = 0;
    bool drawing = true;
    double shownShare = 0;
    double cpuMs = 0;
    std::string renderer;
    try {
        LevelWorld world(kDragLevel, settings);
        world.PlayLevel();
        std::string error;
        if (!DrawKeptLines(world, kDragKeptLines, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        if (world.Logic().LevelResult() != GameLogic::Result::Playing) {
            state.SkipWithError("the kept lines ended the level");
            return;
        }
        std::vector<Engine::Render::ScreenPoint> sweep;
        for (int x = kSweepFrom; x <= kSweepTo; ++x) {
            sweep.push_back(world.ScreenOf({x, kSweepRow}));
        }
        for (int x = kSweepTo - 1; x > kSweepFrom; --x) {
            sweep.push_back(world.ScreenOf({x, kSweepRow}));
        }
        world.Input().InjectPointerDown(world.ScreenOf(kDragStart));
        world.Frame();
        const LinesDrawer* drawer = world.Runtime().FindObjectOfType<LinesDrawer>();
        std::size_t i = 0;
        std::optional<GridPoint> lastEnd;
        const std::int64_t shownBefore = world.Window().Stats().framesShown;
        const double cpuBefore = ProcessCpuMs();
        for (auto _ : state) {
            const Engine::Render::ScreenPoint finger = sweep[i++ % sweep.size()];
            const double ms = TimedFrame(world, [&] { world.Input().InjectPointerMove(finger); });
            state.SetIterationTime(ms / 1000);
            frameMs.push_back(ms);
            const CrossLine* line = drawer != nullptr ? drawer->DrawProcessLine() : nullptr;
            drawing = drawing && line != nullptr && drawer->IsDrawProcess();
            if (line != nullptr) {
                endMoved += lastEnd && !(*lastEnd == line->EndGridPoint()) ? 1 : 0;
                lastEnd = line->EndGridPoint();
            }
        }
        cpuMs = (ProcessCpuMs() - cpuBefore) / static_cast<double>(std::max<std::size_t>(1, frameMs.size()));
        keptAtEnd = static_cast<int>(world.Logic().Lines().size());
        shownShare = frameMs.empty() ? 0
                                     : static_cast<double>(world.Window().Stats().framesShown - shownBefore) /
                                           static_cast<double>(frameMs.size());
        renderer = world.Window().RendererName();
        if (world.Logic().LevelResult() != GameLogic::Result::Playing) {
            drawing = false;
        }
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    if (!drawing || keptAtEnd != static_cast<int>(kDragKeptLines.size())) {
        state.SkipWithError("the drag did not go on over the three kept lines for every frame");
        return;
    }
    // A window spares itself frames equal to the one on screen; a frame that was not drawn would time nothing.
    if (shownShare < 0.99) {
        state.SkipWithError("frames of the drag were not drawn and shown");
        return;
    }
    state.counters["frame_median_ms"] = BenchCommon::Median(frameMs);
    state.counters["frame_max_ms"] = Max(frameMs);
    state.counters["kept_lines"] = keptAtEnd;
    state.counters["end_moved_share"] = frameMs.size() > 1 ? endMoved / static_cast<double>(frameMs.size() - 1) : 0;
    state.counters["shown_share"] = shownShare;
    state.counters["process_cpu_ms"] = cpuMs;
    if (!settings.headless) {
        state.SetLabel("renderer " + renderer);
    }
}

void BM_LevelScene_DragFrame(benchmark::State& state) { DragFrames(state, {.headless = true}); }
BENCHMARK(BM_LevelScene_DragFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(600);

// graveyard_13: three rooms with a zombie each. Three fences cut corners that hold no unit; the last shuts
// the middle room's nearer human away, so its zombie walks the long way to the other one.
const char* const kDefeatLevel = "graveyard_13";
const std::vector<Line> kDefeatLines = {
    {{16, 28}, {21, 26}}, {{12, 24}, {17, 26}}, {{16, 13}, {22, 11}}, {{8, 13}, {8, 26}}};
constexpr int kWalkers = 3;
constexpr int kMaxWalkFrames = 300;
// The screen appears in one frame and reaches its full size over the opening's 12 frames after it.
const int kOpeningFrames = 1 + static_cast<int>(std::lround(ScreenOverlay::OpenSeconds * 60));

void BM_LevelScene_DefeatFrame(benchmark::State& state)
{
    std::vector<double> walkMs;
    std::vector<double> openingMs;
    int fewestWalking = kWalkers;
    try {
        LevelWorld world(kDefeatLevel);
        for (auto _ : state) {
            state.PauseTiming();
            world.PlayLevel();
            const std::vector<Line> kept(kDefeatLines.begin(), kDefeatLines.end() - 1);
            std::string error;
            if (!DrawKeptLines(world, kept, error)) {
                state.SkipWithError(error.c_str());
                return;
            }
            world.DrawLine(kDefeatLines.back().from, kDefeatLines.back().to);
            if (world.Logic().LevelResult() != GameLogic::Result::Lost) {
                state.SkipWithError("the last line did not lose the level");
                return;
            }
            Engine::GameObject* screen = world.SceneObject("GameOverScreen");
            if (screen == nullptr) {
                state.SkipWithError("the level scene has no GameOverScreen");
                return;
            }
            state.ResumeTiming();
            double timed = 0;
            for (int frame = 0; frame < kMaxWalkFrames && !screen->ActiveInHierarchy(); ++frame) {
                const double ms = TimedFrame(world, [] {});
                (screen->ActiveInHierarchy() ? openingMs : walkMs).push_back(ms);
                timed += ms;
                fewestWalking = std::min(fewestWalking, world.Logic().WalkingZombies());
            }
            if (!screen->ActiveInHierarchy()) {
                state.SkipWithError("the defeat screen did not open");
                return;
            }
            for (int frame = 1; frame < kOpeningFrames; ++frame) {
                const double ms = TimedFrame(world, [] {});
                openingMs.push_back(ms);
                timed += ms;
                fewestWalking = std::min(fewestWalking, world.Logic().WalkingZombies());
            }
            state.SetIterationTime(timed / 1000);
        }
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    if (fewestWalking != kWalkers) {
        state.SkipWithError("fewer than three zombies walked through the defeat screen's opening");
        return;
    }
    state.counters["frame_median_ms"] = BenchCommon::Median(openingMs);
    state.counters["walk_median_ms"] = BenchCommon::Median(walkMs);
    state.counters["frame_max_ms"] = std::max(Max(walkMs), Max(openingMs));
    state.counters["opening_frames"] = static_cast<double>(openingMs.size()) / static_cast<double>(state.iterations());
    state.counters["walk_frames"] = static_cast<double>(walkMs.size()) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LevelScene_DefeatFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

} // namespace

void RegisterWindowedDragFrameBenchmark()
{
    benchmark::RegisterBenchmark("BM_LevelScene_DragFrameWindowed",
                                 [](benchmark::State& state) { DragFrames(state, {.headless = false}); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(600);
}
