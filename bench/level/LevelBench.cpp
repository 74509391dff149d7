// The level programme: one drag-move update of the line drawer, frames of the real level scene while a
// line is drawn and while zombies walk into the defeat screen, and the scene's first frame.

#include "common/BenchTargets.hpp"
#include "level/LevelFirstFrameBench.hpp"
#include "level/LevelFrameBench.hpp"

#include <cstdio>
#include <exception>
#include <string>
#include <utility>

int main(int argc, char** argv)
{
    using Reporter = BenchCommon::TargetReporter;
    auto counter = [](std::string run, std::string name) {
        return [run, name](const Reporter& r) { return r.Counter(run, name); };
    };
    Reporter reporter;
    const std::string update = "BM_LinesDrawer_DragMoveUpdate";
    reporter.AddTarget("LinesDrawer drag-move update, median", {update}, counter(update, "update_median_us"),
                       {50, "us"});
    const std::string drag = "BM_LevelScene_DragFrame";
    reporter.AddTarget("level scene, drag over 3 kept lines, 540 x 960, median frame", {drag},
                       counter(drag, "frame_median_ms"), {4, "ms"});
    reporter.AddFigure("level scene, drag, longest frame", {drag}, counter(drag, "frame_max_ms"), "ms");
    // Software rendering in the window too (Xvfb has no graphics card): the frame is drawn as headless and
    // then shown, which the budget allows 2 ms more for.
    const std::string windowed = "BM_LevelScene_DragFrameWindowed";
    if (BenchCommon::DisplayAvailable()) {
        RegisterWindowedDragFrameBenchmark();
    } else {
        std::printf("note: no display (DISPLAY and WAYLAND_DISPLAY are unset): the windowed drag is skipped; "
                    "run under xvfb-run to include it\n");
    }
    reporter.AddTarget("level scene, drag over 3 kept lines, windowed 540 x 960, median frame", {windowed},
                       counter(windowed, "frame_median_ms"), {6, "ms"});
    reporter.AddFigure("level scene, windowed drag, longest frame", {windowed}, counter(windowed, "frame_max_ms"), "ms");
    // The frame's time alone hides work on other threads (a software GL rasterises on several).
    reporter.AddFigure("level scene, windowed drag, CPU of all threads per frame", {windowed},
                       counter(windowed, "process_cpu_ms"), "ms");
    const std::string defeat = "BM_LevelScene_DefeatFrame";
    reporter.AddTarget("level scene, 3 zombies walk, defeat screen opening, median frame", {defeat},
                       counter(defeat, "frame_median_ms"), {4, "ms"});
    reporter.AddFigure("level scene, 3 zombies walking before the defeat screen, median frame", {defeat},
                       counter(defeat, "walk_median_ms"), "ms");
    reporter.AddFigure("level scene, defeat, longest frame", {defeat}, counter(defeat, "frame_max_ms"), "ms");

    try {
        for (const BusiestLevel& level : BusiestLevels()) {
            RegisterFirstFrameBenchmarks(level);
            const std::string what = level.levelId + " (" + std::to_string(level.pieces) + " pieces)";
            for (const auto& [kind, words] : {std::pair{"Cold", "cold"}, std::pair{"Warm", "warm"}}) {
                const std::string run = std::string("BM_LevelScene_FirstFrame") + kind + "/" + level.chapter;
                reporter.AddTarget(std::string("level scene load + first frame, ") + words + ", " + what, {run},
                                   counter(run, "first_frame_median_ms"), {1000.0 / 30, "ms"});
                reporter.AddFigure(std::string("the same, CPU time of the main thread"), {run},
                                   counter(run, "cpu_median_ms"), "ms");
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_level: %s\n", error.what());
        return 1;
    }
    return BenchCommon::RunBenchmarks(argc, argv, reporter);
}
