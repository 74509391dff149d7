// Path checking on a level-sized board, against a plain A* and the flood-fill floor; then the jump point
// search against the same A* over the MovingAI benchmark maps. Ratios between the groups are printed at the
// end of the run.

#include "BitsetFloodFill.hpp"
#include "common/BenchTargets.hpp"
#include "common/movingai/MovingAiData.hpp"
#include "PlainAStar.hpp"

#include "engine/pathfinding/JumpPointSearch.hpp"
#include "game/board/PathBoard.hpp"

#include <benchmark/benchmark.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

using Engine::Pathfinding::GridPoint;
using Engine::Pathfinding::JumpPointSearch;

namespace {

LevelLineObstacleConfig Segment(int x, int y, int x2, int y2)
{
    LevelLineObstacleConfig s;
    s.StartX = x;
    s.StartY = y;
    s.EndX = x2;
    s.EndY = y2;
    return s;
}

// A mid-game board: zombies in the upper half, humans in the lower half, twelve walls of all three kinds, and
// (unless `open`) three fence lines the player has drawn, after which 12 of the 36 pairs are still connected.
// The open variant (no lines, every pair connected) is the worst case for the recompute.
class BenchBoard {
public:
    // Places the walls and units, draws the fence lines unless the board is open, and only then
    // reads the pairs, so searches and connected describe the finished board.
    explicit BenchBoard(bool open)
    {
        _level.Obstacles = {Segment(0, 20, 11, 20),  Segment(22, 20, 33, 20), Segment(16, 0, 16, 16),
                            Segment(16, 24, 16, 32), Segment(4, 30, 10, 36),  Segment(24, 30, 30, 24),
                            Segment(6, 6, 12, 6),    Segment(22, 6, 33, 6),   Segment(2, 12, 2, 17),
                            Segment(31, 11, 31, 17), Segment(10, 26, 13, 26), Segment(20, 36, 26, 36)};
        // Six zombies and six humans make the 36 pairs. Coordinates must stay below column 64,
        // because the flood fill keeps each row in a single 64-bit word.
        const std::vector<GridPoint> zombies{{3, 26}, {8, 38}, {14, 30}, {20, 28}, {27, 38}, {31, 27}};
        const std::vector<GridPoint> humans{{4, 10}, {9, 2}, {14, 12}, {20, 12}, {26, 3}, {30, 8}};
        std::vector<BoardUnit> units;
        for (GridPoint z : zombies) {
            units.push_back({z, true, false, false});
        }
        for (GridPoint h : humans) {
            units.push_back({h, false, false, false});
        }
        checker = std::make_unique<PathBoard>(_level.Obstacles, std::move(units));
        if (!open) {
            // The first two close off four of the humans; the third touches nothing that matters.
            checker->SetNotWalkable({11, 20}, {16, 16});
            // With the walls, the first line shuts in the humans at (4, 10), (9, 2) and (14, 12),
            // and this one the human at (30, 8). Two humans stay reachable for six zombies, which
            // gives the 12 connected pairs.
            checker->SetNotWalkable({22, 20}, {22, 6});
            checker->SetNotWalkable({10, 26}, {16, 24});
        }
        for (const PathBoard::Pair& pair : checker->Pairs()) {
            // The end points are copied out so that both single-path searches run exactly the
            // pairs the board itself checks.
            searches.push_back({pair.ZombiePoint, pair.HumanPoint});
            connected += pair.hasPath() ? 1 : 0;
        }
        zombiePoints = zombies;
        humanPoints = humans;
    }

    std::unique_ptr<PathBoard> checker;
    std::vector<std::pair<GridPoint, GridPoint>> searches;
    std::vector<GridPoint> zombiePoints;
    std::vector<GridPoint> humanPoints;
    int connected = 0;

private:
    LevelConfig _level;
};

// Both boards are built on the first call, whichever is asked for, and live until the program
// ends. The library may enter a benchmark function several times while it settles the iteration
// count, and the statics keep the set-up from being repeated. All board benchmarks share these two
// objects.
BenchBoard& Board(bool open)
{
    static BenchBoard closed(false);
    static BenchBoard wide(true);
    return open ? wide : closed;
}

// Adds the counters that let a reader check that the compared benchmarks worked on the same board.
void Describe(benchmark::State& state, const BenchBoard& board)
{
    state.counters["pairs"] = static_cast<double>(board.searches.size());
    state.counters["connected"] = board.connected;
}

void BM_Board_ReCalculatePaths(benchmark::State& state)
{
    BenchBoard& board = Board(state.range(0) != 0);
    for (auto _ : state) {
        board.checker->ReCalculatePaths();
        benchmark::DoNotOptimize(board.checker->Pairs().data());
    }
    Describe(state, board);
    // Read after the loop, so it tells the searches of the last recompute only, to be held against
    // the number of pairs.
    state.counters["searches"] = board.checker->LastSearchCount();
}

void BM_Board_Jps36(benchmark::State& state)
{
    BenchBoard& board = Board(state.range(0) != 0);
    // Uses the board's own grid, so the fence lines count here as they do in ReCalculatePaths.
    // Building the search before the loop keeps its set-up out of the time.
    JumpPointSearch search(board.checker->SearchGrid());
    std::vector<GridPoint> path;
    // Room taken in advance keeps the growth of the path out of the time, for paths of up to 1360
    // points.
    path.reserve(1360);
    int expanded = 0;
    for (auto _ : state) {
        // Starting from zero in each pass makes the counter the nodes of one pass over the pairs,
        // not a sum that grows with the iteration count.
        expanded = 0;
        for (const auto& [start, end] : board.searches) {
            search.Reset(start, end);
            benchmark::DoNotOptimize(search.FindPath(path));
            expanded += search.ExpandedNodes();
        }
    }
    Describe(state, board);
    state.counters["expanded"] = expanded;
}

void BM_Board_PlainAStar36(benchmark::State& state)
{
    BenchBoard& board = Board(state.range(0) != 0);
    PlainAStar search(board.checker->SearchGrid());
    std::vector<GridPoint> path;
    path.reserve(1360);
    int expanded = 0;
    for (auto _ : state) {
        expanded = 0;
        for (const auto& [start, end] : board.searches) {
            benchmark::DoNotOptimize(search.FindPath(start, end, path));
            expanded += search.ExpandedNodes();
        }
    }
    Describe(state, board);
    state.counters["expanded"] = expanded;
}

// One fill per zombie answers all six humans, so a pass needs 6 fills and 36 lookups where the
// path searches need 36 runs. The reached counter can be compared with connected, as both count
// zombie and human pairs that can meet.
void BM_Board_FloodFillFloor(benchmark::State& state)
{
    BenchBoard& board = Board(state.range(0) != 0);
    BitsetFloodFill fill(board.checker->SearchGrid());
    int reached = 0;
    for (auto _ : state) {
        reached = 0;
        // Loading inside the loop charges the fill for reading the grid afresh in each pass.
        fill.Load(board.checker->SearchGrid());
        for (GridPoint zombie : board.zombiePoints) {
            fill.Fill(zombie);
            for (GridPoint human : board.humanPoints) {
                reached += fill.Reached(human) ? 1 : 0;
            }
        }
        benchmark::DoNotOptimize(reached);
    }
    Describe(state, board);
    state.counters["reached"] = reached;
}

// Arg 0 is the board with fence lines, 1 the open one. ArgName makes the run names end in open:0
// and open:1, which AddRatios spells out, so the two places must change together.
BENCHMARK(BM_Board_ReCalculatePaths)->Arg(0)->Arg(1)->ArgName("open")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Board_Jps36)->Arg(0)->Arg(1)->ArgName("open")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Board_PlainAStar36)->Arg(0)->Arg(1)->ArgName("open")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Board_FloodFillFloor)->Arg(0)->Arg(1)->ArgName("open")->Unit(benchmark::kMicrosecond);

struct MovingAiSet {
    Engine::Pathfinding::StaticGrid grid;
    std::vector<MovingAiScenario> scenarios;
};

// Both sets are loaded on the first call, even if only one is wanted, so a broken maze file also
// stops the arena runs. When a load throws, its static stays uninitialised and the next call tries
// again.
const MovingAiSet& MovingAi(bool maze)
{
    static const MovingAiSet arena{LoadMovingAiMap("arena.map"), LoadMovingAiScenarios("arena.map.scen")};
    static const MovingAiSet mazeSet = [] {
        MovingAiSet set{LoadMovingAiMap("maze512-32-9.map"), {}};
        // A step of 40 takes the entries 0, 40, 80 and so on; a list of 100 would leave three.
        const auto all = LoadMovingAiScenarios("maze512-32-9.map.scen");
        // Every 40th problem keeps every length bucket while a pass of the plain A* stays within seconds.
        for (std::size_t i = 0; i < all.size(); i += 40) {
            set.scenarios.push_back(all[i]);
        }
        return set;
    }();
    return maze ? mazeSet : arena;
}

// Turns a failed load into a skipped benchmark, so that the exception does not end the whole
// program. The caller must return on null; any other result points to a static set and stays
// valid.
const MovingAiSet* LoadedMovingAi(benchmark::State& state)
{
    try {
        return &MovingAi(state.range(0) != 0);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return nullptr;
    }
}

void BM_MovingAi_Jps(benchmark::State& state)
{
    const MovingAiSet* loaded = LoadedMovingAi(state);
    if (loaded == nullptr) {
        return;
    }
    const MovingAiSet& set = *loaded;
    JumpPointSearch search(set.grid);
    std::vector<GridPoint> path;
    for (auto _ : state) {
        // One iteration is a pass over the whole set, so the reported time is for all scenarios
        // together; divide by the scenarios counter for the time of one.
        for (const MovingAiScenario& s : set.scenarios) {
            search.Reset(s.start, s.goal);
            benchmark::DoNotOptimize(search.FindPath(path));
        }
    }
    state.counters["scenarios"] = static_cast<double>(set.scenarios.size());
}

void BM_MovingAi_PlainAStar(benchmark::State& state)
{
    const MovingAiSet* loaded = LoadedMovingAi(state);
    if (loaded == nullptr) {
        return;
    }
    const MovingAiSet& set = *loaded;
    PlainAStar search(set.grid);
    // FindPath clears this vector without giving up its memory, so after the longest path so far
    // it no longer allocates.
    std::vector<GridPoint> path;
    for (auto _ : state) {
        for (const MovingAiScenario& s : set.scenarios) {
            benchmark::DoNotOptimize(search.FindPath(s.start, s.goal, path));
        }
    }
    state.counters["scenarios"] = static_cast<double>(set.scenarios.size());
}

BENCHMARK(BM_MovingAi_Jps)->Arg(0)->Arg(1)->ArgName("maze")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MovingAi_PlainAStar)->Arg(0)->Arg(1)->ArgName("maze")->Unit(benchmark::kMicrosecond);

/// The ratios the targets are stated in, of CPU times.
void AddRatios(BenchCommon::TargetReporter& reporter)
{
    // The inner lambda copies both names because it runs only in Finalize, long after these
    // arguments are gone. The result is a over b: 2 ms against 8 ms gives 0.25. A target above 0
    // sets a limit, while 0 prints the ratio as a plain figure.
    auto ratio = [&reporter](const std::string& label, const std::string& a, const std::string& b, double target) {
        auto figure = [a, b](const BenchCommon::TargetReporter& r) {
            return BenchCommon::TargetReporter::Ratio(r.CpuSeconds(a), r.CpuSeconds(b));
        };
        if (target > 0) {
            reporter.AddTarget(label, {a, b}, figure, {target, "x"});
        } else {
            reporter.AddFigure(label, {a, b}, figure, "x");
        }
    };
    // The names have to match the registered ones. A misspelt name is taken for a benchmark that
    // did not run, and its line is left out without a message.
    for (const char* board : {"open:0", "open:1"}) {
        const std::string b = board;
        const std::string recompute = "BM_Board_ReCalculatePaths/" + b;
        const std::string astar = "BM_Board_PlainAStar36/" + b;
        ratio("jps / plain A*, 36 searches, " + b, "BM_Board_Jps36/" + b, astar, 0.5);
        ratio("ReCalculatePaths / plain A*, " + b, recompute, astar, 0);
        ratio("ReCalculatePaths / flood-fill floor, " + b, recompute, "BM_Board_FloodFillFloor/" + b, 10);
    }
    // The counts in these two labels are plain text, so they must be edited by hand when the map
    // data or the step of 40 changes.
    ratio("jps / plain A*, arena (all 160)", "BM_MovingAi_Jps/maze:0", "BM_MovingAi_PlainAStar/maze:0", 0);
    ratio("jps / plain A*, maze512-32-9 (every 40th)", "BM_MovingAi_Jps/maze:1", "BM_MovingAi_PlainAStar/maze:1", 0);
}

} // namespace

int main(int argc, char** argv)
{
    BenchCommon::TargetReporter reporter;
    // The entries must be in place before the run, because the reporter evaluates them when the
    // benchmarks end.
    AddRatios(reporter);
    return BenchCommon::RunBenchmarks(argc, argv, reporter);
}
