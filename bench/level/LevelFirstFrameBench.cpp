// The first frame of the level scene, headless at 540 x 960: from the load of "GameLevel" (the lobby's
// way into a level) to the end of the first frame, which shows the built board, the HUD and the music
// started. Measured for the busiest shipped level of each chapter; a new scene must be on screen within two
// frames (33.3 ms).
//
// Cold: a fresh game that has only been through the preload scene and the lobby, so every picture of the
// level is read and rasterised for the first time. Warm: the same level entered again from the lobby.
// Either way the player has spent a fifth of a second in the lobby, its frames paced as the game's loop paces
// them: entered straight after the burst of building the game, on a shared machine, the figure would
// mostly tell how long the scheduler made that burst wait for other work, not what the scene costs.

#include "app/scenes/GameLogic.hpp"
#include "app/scenes/ScenesEnum.hpp"
#include "common/BenchTargets.hpp"
#include "common/ShippedLevels.hpp"
#include "engine/render/Window.hpp"
#include "engine/runtime/Runtime.hpp"
#include "level/LevelFirstFrameBench.hpp"
#include "level/LevelWorld.hpp"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kLobbyFrames = 12;

double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

/// The times the thread left its core: waiting for something, or preempted by other work of the machine.
long Switches()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

struct FirstFrame {
    double ms = 0;
    double cpuMs = 0;
    long waits = 0;
    std::int64_t rasterised = 0;
    bool boardShown = false;
};

/// The level scene loaded from the lobby and its first frame.
FirstFrame LoadAndDraw(LevelWorld& world)
{
    const std::int64_t before = world.Window().Stats().svgRasterizations;
    const long waitsBefore = Switches();
    const double cpuBefore = ThreadCpuMs();
    const auto start = Clock::now();
    world.LoadLevel();
    world.Frame();
    const auto drawn = Clock::now();
    return {std::chrono::duration<double, std::milli>(drawn - start).count(), ThreadCpuMs() - cpuBefore,
            Switches() - waitsBefore, world.Window().Stats().svgRasterizations - before,
            world.Logic().PathChecker() != nullptr};
}

void Report(benchmark::State& state, const std::vector<FirstFrame>& frames, LevelWorld& world)
{
    std::vector<double> totals;
    std::vector<double> cpu;
    std::vector<double> waits;
    for (const FirstFrame& frame : frames) {
        totals.push_back(frame.ms);
        cpu.push_back(frame.cpuMs);
        waits.push_back(static_cast<double>(frame.waits));
    }
    const FirstFrame last = frames.empty() ? FirstFrame{} : frames.back();
    state.counters["first_frame_median_ms"] = BenchCommon::Median(totals);
    state.counters["first_frame_max_ms"] = totals.empty() ? 0 : *std::max_element(totals.begin(), totals.end());
    state.counters["cpu_median_ms"] = BenchCommon::Median(cpu);
    state.counters["switches_median"] = BenchCommon::Median(waits);
    state.counters["rasterised"] = static_cast<double>(last.rasterised);
    state.counters["sprites"] = static_cast<double>(world.Window().Stats().spritesDrawn);
    if (!last.boardShown) {
        state.SkipWithError("the first frame of the level scene did not have its board");
    }
}

void BM_LevelScene_FirstFrameCold(benchmark::State& state, const std::string& levelId)
{
    std::vector<FirstFrame> frames;
    std::unique_ptr<LevelWorld> world;
    try {
        for (auto _ : state) {
            state.PauseTiming();
            world.reset();
            world = std::make_unique<LevelWorld>(levelId);
            world->PacedFrames(kLobbyFrames);
            state.ResumeTiming();
            frames.push_back(LoadAndDraw(*world));
        }
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    Report(state, frames, *world);
}

void BM_LevelScene_FirstFrameWarm(benchmark::State& state, const std::string& levelId)
{
    std::vector<FirstFrame> frames;
    try {
        LevelWorld world(levelId);
        LoadAndDraw(world);
        for (auto _ : state) {
            state.PauseTiming();
            LoadScene(world.Runtime(), ScenesEnum::LobbyScene);
            world.PacedFrames(kLobbyFrames);
            state.ResumeTiming();
            frames.push_back(LoadAndDraw(world));
        }
        Report(state, frames, world);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}

} // namespace

std::vector<BusiestLevel> BusiestLevels()
{
    Engine::Runtime runtime(Engine::RuntimeSettings{.assetRoots = {FENCELINE_ASSETS_DIR}});
    std::vector<BusiestLevel> busiest;
    for (const BenchCommon::ChapterLevel& found : BenchCommon::BusiestLevelOfEachChapter(runtime)) {
        busiest.push_back({found.chapter.ChapterId, found.level.Id, BenchCommon::Pieces(found.level)});
    }
    return busiest;
}

void RegisterFirstFrameBenchmarks(const BusiestLevel& level)
{
    const std::string suffix = "/" + level.chapter;
    benchmark::RegisterBenchmark(("BM_LevelScene_FirstFrameCold" + suffix).c_str(), BM_LevelScene_FirstFrameCold,
                                 level.levelId)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(10);
    benchmark::RegisterBenchmark(("BM_LevelScene_FirstFrameWarm" + suffix).c_str(), BM_LevelScene_FirstFrameWarm,
                                 level.levelId)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(15);
}
