// The first frame of a new scene with many pictures, headless at 540 x 960: a board made from a skin's
// templates (background, walls, zombies, humans, bushes) the way a level lays them out, for the busiest
// shipped level of each chapter. The figure is the time from the scene load to the end of its first frame;
// a new scene must be on screen within two frames (33.3 ms).
//
// Cold: a fresh process-like runtime, so every picture is read and rasterised for the first time. Warm: the
// same scene loaded again, its rasters already cached. After the first frame the scene runs on for two
// cycles of the units' idle animation, and the second cycle must rasterise nothing: a picture is
// rasterised once per drawn size, not per frame.

#include "common/BenchTargets.hpp"
#include "common/ShippedLevels.hpp"
#include "engine/animation/AnimationComponents.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Window.hpp"
#include "engine/runtime/Console.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/ui/Presentation.hpp"
#include "game/board/LevelsSkinConfig.hpp"
#include "game/board/StaticObstacle.hpp"
#include "game/board/StaticObstacleSection.hpp"
#include "game/board/Unit.hpp"
#include "game/board/UnitInBush.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 960;
constexpr double kFrame = 1.0 / 60.0;
// The units' idle animation lasts 1.2 s: two cycles.
constexpr int kRunOnFrames = 144;

struct Board {
    std::string chapter;
    LevelConfig level;
    LevelSkinConfig skin;
    UnitSkinConfig zombie;
    UnitSkinConfig human;
    UnitSkinConfig bush;
};

/// The level with the most walls, units and bushes of every chapter, with its skin.
std::vector<Board> BusiestBoards()
{
    Engine::Runtime runtime(Engine::RuntimeSettings{.assetRoots = {FENCELINE_ASSETS_DIR}});
    const auto skins = BenchCommon::LoadShippedConfig<LevelsSkinConfig>(runtime, "LevelsSkinConfig");
    std::vector<Board> boards;
    for (const auto& [chapter, busiest] : BenchCommon::BusiestLevelOfEachChapter(runtime)) {
        const LevelSkinConfig* skin = skins.FindLevelSkin(chapter.LevelSkinId);
        if (skin == nullptr) {
            throw std::runtime_error("chapter " + chapter.ChapterId + " has no skin");
        }
        const UnitSkinConfig* zombie = skins.FindUnitSkin(skin->ZombieSkinId);
        const UnitSkinConfig* human = skins.FindUnitSkin(skin->HumanSkinId);
        const UnitSkinConfig* bush = skins.FindUnitInBushSkin(skin->UnitsInBushsSkinId);
        if (zombie == nullptr || human == nullptr || bush == nullptr) {
            throw std::runtime_error("the skin " + skin->Id + " names a unit skin that does not exist");
        }
        boards.push_back({chapter.ChapterId, busiest, *skin, *zombie, *human, *bush});
    }
    return boards;
}

void BuildBoard(Engine::Runtime& runtime, const Board& board)
{
    auto& camera = runtime.CreateObject("Camera")->AddComponent<Engine::Render::Camera>();
    camera.FrameWorldRect({-0.125f, -0.125f}, {8.375f, 12.9f});
    runtime.Instantiate(board.skin.BackgroundPrefabName);
    for (const LevelLineObstacleConfig& wall : board.level.Obstacles) {
        runtime.Instantiate(board.skin.ObstaclePrefabName)->GetComponent<StaticObstacle>()->Init(wall);
    }
    const bool turn = !board.level.DisableUnitRandomRotation;
    for (const UnitConfig& unit : board.level.Units) {
        const UnitSkinConfig& skin = unit.Zombie ? board.zombie : board.human;
        runtime.Instantiate(skin.VisualName)->GetComponent<Unit>()->Init(unit, skin.Id, unit.Zombie, turn);
    }
    if (board.level.UnitsInBushsFeatureConfig) {
        for (const UnitConfig& hidden : board.level.UnitsInBushsFeatureConfig->HiddenUnits) {
            const UnitSkinConfig& skin = hidden.Zombie ? board.zombie : board.human;
            Unit& unit = *runtime.Instantiate(skin.VisualName)->GetComponent<Unit>();
            unit.Init(hidden, skin.Id, hidden.Zombie, turn);
            unit.Hide();
            runtime.Instantiate(board.bush.VisualName)->GetComponent<UnitInBush>()->Init(hidden, board.bush.Id, &unit);
        }
    }
}

/// A runtime with a headless window over the shipped assets and the board as its scene "Board".
struct World {
    std::unique_ptr<Engine::Runtime> runtime;
    Engine::Render::Window* window = nullptr;

    explicit World(const Board& board)
    {
        runtime = std::make_unique<Engine::Runtime>(Engine::RuntimeSettings{.assetRoots = {FENCELINE_ASSETS_DIR}});
        window = &Engine::UI::AddPresentation(*runtime, {.headless = true, .width = kWidth, .height = kHeight}).window;
        auto& registry = runtime->Components();
        Engine::Animation::RegisterComponents(registry);
        registry.Register<Unit>("Unit");
        registry.Register<UnitInBush>("UnitInBush");
        registry.Register<StaticObstacle>("StaticObstacle");
        registry.Register<StaticObstacleSection>("StaticObstacleSection");
        runtime->RegisterScene("Board", [board](Engine::Runtime& r) { BuildBoard(r, board); });
        runtime->RegisterScene("Empty", [](Engine::Runtime&) {});
    }
};

using Clock = std::chrono::steady_clock;
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct FirstFrame {
    double buildMs = 0;
    double frameMs = 0;
    std::int64_t rasterised = 0;  // pictures rasterised by the build and the first frame
};

/// Loads the board (between frames the load happens at once) and runs its first frame.
FirstFrame LoadAndDraw(World& world)
{
    const std::int64_t before = world.window->Stats().svgRasterizations;
    const auto start = Clock::now();
    world.runtime->LoadScene("Board");
    const auto built = Clock::now();
    world.runtime->Step(kFrame);
    const auto drawn = Clock::now();
    return {Ms(built - start), Ms(drawn - built), world.window->Stats().svgRasterizations - before};
}

/// The scene runs on; the second half must rasterise nothing.
bool RunsOnWithoutRasterising(World& world, std::int64_t& firstHalf)
{
    const std::int64_t start = world.window->Stats().svgRasterizations;
    world.runtime->RunFrames(kRunOnFrames / 2, kFrame);
    const std::int64_t half = world.window->Stats().svgRasterizations;
    world.runtime->RunFrames(kRunOnFrames / 2, kFrame);
    firstHalf = half - start;
    return world.window->Stats().svgRasterizations == half;
}

void Report(benchmark::State& state, const std::vector<double>& totals, const FirstFrame& last, World& world)
{
    std::vector<double> sorted = totals;
    std::sort(sorted.begin(), sorted.end());
    state.counters["first_frame_median_ms"] = sorted.empty() ? 0 : sorted[sorted.size() / 2];
    state.counters["first_frame_max_ms"] = sorted.empty() ? 0 : sorted.back();
    state.counters["build_ms"] = last.buildMs;
    state.counters["draw_ms"] = last.frameMs;
    state.counters["rasterised"] = static_cast<double>(last.rasterised);
    state.counters["sprites"] = static_cast<double>(world.window->Stats().spritesDrawn);
    std::int64_t later = 0;
    if (!RunsOnWithoutRasterising(world, later)) {
        state.SkipWithError("pictures were rasterised again in frames that changed nothing's size");
    }
    state.counters["rasterised_after"] = static_cast<double>(later);
}

void BM_FirstFrameCold(benchmark::State& state, const Board& board)
{
    Engine::Console::SetDefaultOutput(false);
    std::vector<double> totals;
    FirstFrame last;
    std::unique_ptr<World> world;
    for (auto _ : state) {
        state.PauseTiming();
        world.reset();
        world = std::make_unique<World>(board);
        state.ResumeTiming();
        last = LoadAndDraw(*world);
        totals.push_back(last.buildMs + last.frameMs);
    }
    Report(state, totals, last, *world);
}

void BM_FirstFrameWarm(benchmark::State& state, const Board& board)
{
    Engine::Console::SetDefaultOutput(false);
    World world(board);
    LoadAndDraw(world);
    std::vector<double> totals;
    FirstFrame last;
    for (auto _ : state) {
        state.PauseTiming();
        world.runtime->LoadScene("Empty");
        world.runtime->Step(kFrame);
        state.ResumeTiming();
        last = LoadAndDraw(world);
        totals.push_back(last.buildMs + last.frameMs);
    }
    Report(state, totals, last, world);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<Board> boards;
    try {
        boards = BusiestBoards();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_scene: %s\n", error.what());
        return 1;
    }
    BenchCommon::TargetReporter reporter;
    for (const Board& board : boards) {
        const std::string suffix = "/" + board.chapter;
        const std::string cold = "BM_FirstFrameCold" + suffix;
        const std::string warm = "BM_FirstFrameWarm" + suffix;
        benchmark::RegisterBenchmark(cold.c_str(), BM_FirstFrameCold, board)->Unit(benchmark::kMillisecond)->Iterations(10);
        benchmark::RegisterBenchmark(warm.c_str(), BM_FirstFrameWarm, board)->Unit(benchmark::kMillisecond)->Iterations(20);
        const std::string what = board.level.Id + " (" + std::to_string(BenchCommon::Pieces(board.level)) + " pieces)";
        reporter.AddTarget("first frame of a new scene, cold, " + what, {cold},
                           [cold](const BenchCommon::TargetReporter& r) { return r.Counter(cold, "first_frame_median_ms"); },
                           {1000.0 / 30, "ms"});
        reporter.AddTarget("first frame of a new scene, warm, " + what, {warm},
                           [warm](const BenchCommon::TargetReporter& r) { return r.Counter(warm, "first_frame_median_ms"); },
                           {1000.0 / 30, "ms"});
    }
    return BenchCommon::RunBenchmarks(argc, argv, reporter);
}
