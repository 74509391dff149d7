// Solving the shipped levels, one benchmark per level and one for all of them in play order; the whole set
// must take under 60 s. Each level's minimum, LineCount and search effort are the counters.

#include "common/BenchTargets.hpp"
#include "levels/LevelBoard.hpp"
#include "levels/LevelData.hpp"
#include "levels/LevelSolver.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <exception>
#include <string>

namespace {

// Loads on the first call and keeps the data until exit. Main makes that call, so loading is in no
// benchmark's time and a failure reaches main's handler.
const LevelTool::LevelData* Shipped()
{
    static const LevelTool::LevelData data = LevelTool::LevelData::Load(FENCELINE_SHIPPED_CONFIG_DIR);
    return &data;
}

// Builds a fresh board on each call, so the timings include board construction as well as the
// search.
LevelTool::SolveResult SolveOne(const LevelTool::LevelData& data, const std::string& id)
{
    const LevelConfig& level = data.Level(id);
    LevelTool::LevelBoard board(level);
    LevelTool::SolveSettings settings;
    // The intro tutorial level is searched with its own set of columns; the other levels keep the
    // default settings.
    if (id == data.Chapters.IntroTutorialLevelId) {
        settings.Columns = LevelTool::IntroTutorialColumns;
    }
    return LevelTool::Solve(board, settings);
}

void SolveLevel(benchmark::State& state, std::string id)
{
    // Declared outside the loop because the counters read the last iteration's result.
    LevelTool::SolveResult result;
    for (auto _ : state) {
        result = SolveOne(*Shipped(), id);
        benchmark::DoNotOptimize(result.Lines.data());
    }
    // An unsolved level is reported as an error and gets no counters, since its number of lines
    // would not be a minimum.
    if (!result.Solved) {
        state.SkipWithError(("no win within LineCount for " + id).c_str());
        return;
    }
    state.counters["minimum"] = static_cast<double>(result.Lines.size());
    state.counters["lineCount"] = Shipped()->Level(id).LineCount;
    state.counters["boards"] = static_cast<double>(result.Evaluations);
}

void SolveAll(benchmark::State& state)
{
    const std::vector<std::string> order = Shipped()->PlayOrder();
    int solved = 0;
    for (auto _ : state) {
        // Reset for each pass; otherwise two passes over 40 levels would count 80 and fail the
        // comparison below.
        solved = 0;
        for (const std::string& id : order) {
            solved += SolveOne(*Shipped(), id).Solved ? 1 : 0;
        }
    }
    state.counters["levels"] = static_cast<double>(order.size());
    state.counters["solved"] = solved;
    if (solved != static_cast<int>(order.size())) {
        state.SkipWithError("a shipped level has no win within its LineCount");
    }
}

} // namespace

int main(int argc, char** argv)
{
    try {
        // Each name ends in the level's id, so a benchmark filter can pick a single level.
        for (const std::string& id : Shipped()->PlayOrder()) {
            benchmark::RegisterBenchmark(("SolveLevel/" + id).c_str(), SolveLevel, id)->Unit(benchmark::kMillisecond);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_levels: %s\n", error.what());
        return 1;
    }
    // One pass is the whole measurement. The target below looks the run up by this exact name, so
    // the two have to change together.
    benchmark::RegisterBenchmark("SolveAllShippedLevels", SolveAll)->Unit(benchmark::kSecond)->Iterations(1);
    BenchCommon::TargetReporter reporter;
    reporter.AddTarget("all shipped levels solved in play order", {"SolveAllShippedLevels"},
                       [](const BenchCommon::TargetReporter& r) { return r.RealSeconds("SolveAllShippedLevels"); },
                       {60, "s"});
    return BenchCommon::RunBenchmarks(argc, argv, reporter);
}
