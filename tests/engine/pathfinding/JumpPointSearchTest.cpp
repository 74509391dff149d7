/*
 * Tests jump point search against a plain Dijkstra search, which is slower but simple enough to
 * serve as the reference. Most tests build a random or drawn grid, run Reset and FindPath on one
 * reused search object, and compare reachability, validity and length. Paths themselves are rarely
 * compared, because several shortest paths can exist. Further tests cover many ends in one search,
 * blocked or outside points, and grid changes between searches. The global allocation functions
 * are replaced so that one test can count allocations during repeated searches.
 */
#include "engine/pathfinding/JumpPointSearch.hpp"

#include "engine/pathfinding/PathTestSupport.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>
#include <string>

using Engine::Pathfinding::GridPoint;
using Engine::Pathfinding::JumpPointSearch;
using Engine::Pathfinding::PathLength;
using Engine::Pathfinding::StaticGrid;
using PathTestSupport::DijkstraLength;
using PathTestSupport::PathFault;

namespace {

// Counting is off except inside the one measured loop, so allocations by the test framework and by
// test setup stay out. Atomic because operator new can be called from any thread.
std::atomic<bool> g_countAllocations{false};
std::atomic<long> g_allocations{0};

} // namespace

// Replaces the allocation function for the whole test program, not just this file, so it must
// behave like the standard one when counting is off.
void* operator new(std::size_t size)
{
    if (g_countAllocations.load(std::memory_order_relaxed)) {
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    }
    // malloc(0) may return null, but operator new must return a valid pointer for size 0, so at
    // least one byte is requested.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
// The replacement new takes its memory from malloc, so free is the matching release; the compiler cannot see
// that pairing once the definitions are inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
// The compiler may call this sized form instead of the one above, so both have to release with
// free.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

// Rows are written top row first, as they look; '#' is blocked.
StaticGrid GridFromPicture(const std::vector<std::string>& rows)
{
    const int height = static_cast<int>(rows.size());
    // The first row sets the width, so a picture needs at least one row and no row longer than the
    // first.
    StaticGrid grid(static_cast<int>(rows[0].size()), height);
    for (int r = 0; r < height; ++r) {
        for (int x = 0; x < static_cast<int>(rows[r].size()); ++x) {
            // Flips the rows because y grows upwards: in a picture of 4 rows, row 0 is y = 3 and
            // row 3 is y = 0.
            grid.SetWalkableAt(x, height - 1 - r, rows[r][x] != '#');
        }
    }
    return grid;
}

// Compares one query with the reference. A failed ASSERT leaves only this helper, so a caller that
// wants to stop as well must check HasFatalFailure.
void ExpectMatchesReference(const StaticGrid& grid, JumpPointSearch& search, GridPoint start, GridPoint end,
                            const std::string& where)
{
    search.Reset(start, end);
    std::vector<GridPoint> path;
    const bool found = search.FindPath(path);
    const auto reference = DijkstraLength(grid, start, end);
    ASSERT_EQ(found, reference.has_value()) << where;
    if (!found) {
        // A failed search must also clear the output, not leave an earlier path in it.
        EXPECT_TRUE(path.empty()) << where;
        return;
    }
    // PathFault describes the first problem as text; an empty string means a valid path.
    EXPECT_EQ(PathFault(grid, path, start, end), "") << where;
    EXPECT_NEAR(PathLength(path), *reference, 1e-9) << where;
}

// One row of the table below: grid size, the chance of a cell being blocked, and how many grids to
// draw.
struct RandomCase {
    int width;
    int height;
    double blockedShare;
    int grids;
};

class JumpPointSearchRandomTest : public testing::TestWithParam<RandomCase> {};

TEST_P(JumpPointSearchRandomTest, AgreesWithDijkstraOnReachabilityAndLength)
{
    const RandomCase c = GetParam();
    // The seed comes from the table row, so each row has its own repeatable grids. 34 x 40 at 0.10
    // gives 269246 + 1240 + 10 = 270496.
    std::mt19937 rng(static_cast<unsigned>(c.width * 7919 + c.height * 31 + int(c.blockedShare * 100)));
    std::uniform_real_distribution<double> unit(0, 1);
    std::uniform_int_distribution<int> xs(0, c.width - 1);
    std::uniform_int_distribution<int> ys(0, c.height - 1);
    int reachable = 0;
    int queries = 0;
    for (int g = 0; g < c.grids; ++g) {
        StaticGrid grid(c.width, c.height);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                // Draws lie in [0, 1), so a share of 0.25 blocks about a quarter of the cells.
                grid.SetWalkableAt(x, y, unit(rng) >= c.blockedShare);
            }
        }
        // One search object per grid, reused for every query as the path checker does.
        JumpPointSearch search(grid);
        for (int q = 0; q < 12; ++q) {
            const GridPoint start{xs(rng), ys(rng)};
            const GridPoint end{xs(rng), ys(rng)};
            const std::string where = "grid " + std::to_string(g) + " from (" + std::to_string(start.x) + "," +
                                      std::to_string(start.y) + ") to (" + std::to_string(end.x) + "," +
                                      std::to_string(end.y) + ")";
            ExpectMatchesReference(grid, search, start, end, where);
            reachable += DijkstraLength(grid, start, end).has_value();
            ++queries;
            // Stops after the first mismatch in reachability instead of repeating it for the
            // remaining queries.
            if (HasFatalFailure()) {
                return;
            }
        }
    }
    // The densities are chosen so that both outcomes occur often; a table row that never finds a path would
    // test nothing about path shapes.
    if (c.width * c.height > 4) {
        EXPECT_GT(reachable, 0);
        if (c.blockedShare >= 0.3) {
            EXPECT_LT(reachable, queries);
        }
    }
}

// Besides ordinary boards, the table has strips one cell wide or high and sizes at and just above
// 64.
INSTANTIATE_TEST_SUITE_P(Grids, JumpPointSearchRandomTest,
                         testing::Values(RandomCase{34, 40, 0.10, 60}, RandomCase{34, 40, 0.25, 60},
                                         RandomCase{34, 40, 0.38, 60}, RandomCase{1, 1, 0.2, 10},
                                         RandomCase{1, 30, 0.1, 20}, RandomCase{30, 1, 0.1, 20},
                                         RandomCase{7, 5, 0.3, 40}, RandomCase{64, 64, 0.3, 15},
                                         RandomCase{65, 3, 0.2, 20}, RandomCase{3, 65, 0.2, 20},
                                         RandomCase{130, 70, 0.35, 10}, RandomCase{130, 70, 0.05, 10}),
                         [](const testing::TestParamInfo<RandomCase>& param) {
                             // Yields names such as 34x40_10. The share is written in percent
                             // because test names may not contain a dot.
                             return std::to_string(param.param.width) + "x" + std::to_string(param.param.height) + "_" +
                                    std::to_string(int(param.param.blockedShare * 100));
                         });

TEST(JumpPointSearchTest, OneSearchToManyEndsAgreesWithDijkstraForEachEnd)
{
    std::mt19937 rng(555);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int g = 0; g < 80; ++g) {
        const int width = g % 4 == 0 ? 70 : 34;
        const int height = g % 4 == 0 ? 20 : 40;
        StaticGrid grid(width, height);
        // Between 0.1 and 0.4, so both open and crowded grids occur.
        const double share = 0.1 + 0.3 * unit(rng);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                grid.SetWalkableAt(x, y, unit(rng) >= share);
            }
        }
        JumpPointSearch search(grid);
        const GridPoint start{int(rng() % width), int(rng() % height)};
        // Some ends repeat, one may be the start, some are blocked or cut off.
        std::vector<GridPoint> ends;
        for (int i = 0; i < 7; ++i) {
            ends.push_back({int(rng() % width), int(rng() % height)});
        }
        ends.push_back(ends[2]);
        if (g % 5 == 0) {
            ends.push_back(start);
        }
        // Each output starts with a point that cannot be on the grid. An end without a path must
        // have it cleared, which the emptiness check below relies on.
        std::vector<std::vector<GridPoint>> paths(ends.size(), std::vector<GridPoint>{{-7, -7}});
        std::vector<std::vector<GridPoint>*> outputs;
        for (auto& path : paths) {
            // These pointers lead into paths, which must not be resized from here on.
            outputs.push_back(&path);
        }
        // One call fills all outputs, matched to the ends by index.
        const int found = search.FindPaths(start, ends, outputs);
        int expected = 0;
        for (std::size_t i = 0; i < ends.size(); ++i) {
            const auto reference = DijkstraLength(grid, start, ends[i]);
            const std::string where = "grid " + std::to_string(g) + " end " + std::to_string(i);
            ASSERT_EQ(!paths[i].empty(), reference.has_value()) << where;
            if (reference) {
                // Counted per entry, so an end listed twice counts twice in the returned number as
                // well.
                ++expected;
                EXPECT_EQ(PathFault(grid, paths[i], start, ends[i]), "") << where;
                EXPECT_NEAR(PathLength(paths[i]), *reference, 1e-9) << where;
            }
        }
        EXPECT_EQ(found, expected);
    }
}

TEST(JumpPointSearchTest, BoardWithLongWallsAndOpenSpaceAgreesWithDijkstra)
{
    // Sparse straight walls like a level's: long open runs exercise the word scans, the walls the turns.
    std::mt19937 rng(1234);
    for (int g = 0; g < 40; ++g) {
        StaticGrid grid(34, 40);
        std::uniform_int_distribution<int> xs(0, 33);
        std::uniform_int_distribution<int> ys(0, 39);
        for (int w = 0; w < 14; ++w) {
            GridPoint a{xs(rng), ys(rng)};
            const bool horizontal = rng() % 2 == 0;
            // Lengths run from 3 to 16 cells.
            const int length = 3 + int(rng() % 14);
            for (int i = 0; i < length; ++i) {
                // A wall can run past the edge: from x = 30 with length 16 it would reach 45 on a
                // board 34 wide. This relies on SetWalkableAt ignoring cells outside the grid.
                grid.SetWalkableAt(horizontal ? a.x + i : a.x, horizontal ? a.y : a.y + i, false);
            }
        }
        JumpPointSearch search(grid);
        for (int q = 0; q < 10; ++q) {
            ExpectMatchesReference(grid, search, {xs(rng), ys(rng)}, {xs(rng), ys(rng)}, "grid " + std::to_string(g));
        }
    }
}

TEST(JumpPointSearchTest, DiagonalGapBetweenTwoBlockedCellsIsClosed)
{
    // The wall runs from (0, 0) to (3, 3) and its cells touch only at corners. Crossing it would
    // take a step such as (1, 2) to (2, 1), squeezed between (1, 1) and (2, 2).
    const StaticGrid grid = GridFromPicture({
        "...#",
        "..#.",
        ".#..",
        "#...",
    });
    JumpPointSearch search(grid);
    search.Reset({0, 3}, {3, 0});
    EXPECT_FALSE(search.FindPath().size());
    // Opening one cell of the wall lets the path through orthogonally.
    StaticGrid open = grid;
    // With (2, 2) open, the path can go (1, 2), (2, 2), (2, 1) without passing a blocked corner.
    open.SetWalkableAt(2, 2, true);
    JumpPointSearch openSearch(open);
    openSearch.Reset({0, 3}, {3, 0});
    const auto path = openSearch.FindPath();
    EXPECT_EQ(PathFault(open, path, {0, 3}, {3, 0}), "");
    EXPECT_NEAR(PathLength(path), *DijkstraLength(open, {0, 3}, {3, 0}), 1e-9);
}

TEST(JumpPointSearchTest, BlockedEndHasNoPathEvenNextToTheStart)
{
    StaticGrid grid(5, 5);
    grid.SetWalkableAt(3, 2, false);
    JumpPointSearch search(grid);
    search.Reset({2, 2}, {3, 2});
    // Starts non-empty to show that a failed search clears it.
    std::vector<GridPoint> path{{9, 9}};
    EXPECT_FALSE(search.FindPath(path));
    EXPECT_TRUE(path.empty());
    // Start and end being the same cell does not help if that cell is blocked.
    search.Reset({3, 2}, {3, 2});
    EXPECT_FALSE(search.FindPath(path));
}

TEST(JumpPointSearchTest, BlockedStartIsLeftThroughItsOpenNeighbours)
{
    // The start (2, 2) is a blocked cell in a pocket that opens only downwards.
    StaticGrid grid = GridFromPicture({
        ".....",
        ".###.",
        ".###.",
        ".#.#.",
        ".....",
    });
    JumpPointSearch search(grid);
    // The target lies straight above, but the way there leads down and around the block.
    search.Reset({2, 2}, {2, 4});
    const auto path = search.FindPath();
    EXPECT_EQ(PathFault(grid, path, {2, 2}, {2, 4}), "");
    EXPECT_NEAR(PathLength(path), *DijkstraLength(grid, {2, 2}, {2, 4}), 1e-9);
    // The only way out runs down the pocket; its first turn is at the bottom row.
    EXPECT_EQ(path[1], (GridPoint{2, 0}));
    // Boxed in completely, a blocked start has nowhere to go.
    grid.SetWalkableAt(2, 1, false);
    // The same search object is used after the grid has changed, so it must read the current
    // cells.
    search.Reset({2, 2}, {2, 4});
    EXPECT_TRUE(search.FindPath().empty());
}

TEST(JumpPointSearchTest, StartOnTheEndGivesThatPointAndPointsOffTheGridGiveNothing)
{
    StaticGrid grid(4, 4);
    JumpPointSearch search(grid);
    search.Reset({1, 2}, {1, 2});
    EXPECT_EQ(search.FindPath(), (std::vector<GridPoint>{{1, 2}}));
    // Each pair breaks one limit of the 4 x 4 grid: x below 0, y at the height, x at the width, y
    // below 0.
    for (auto [start, end] : {std::pair<GridPoint, GridPoint>{{-1, 0}, {2, 2}}, {{0, 4}, {2, 2}}, {{0, 0}, {4, 0}},
                              {{0, 0}, {0, -1}}}) {
        search.Reset(start, end);
        EXPECT_TRUE(search.FindPath().empty());
    }
}

TEST(JumpPointSearchTest, StraightRunsAreCompressedToTheirEnds)
{
    StaticGrid grid(34, 40);
    JumpPointSearch search(grid);
    search.Reset({2, 2}, {30, 2});
    // Only the turning points are returned, so 28 straight steps give two points, and so do ten
    // diagonal ones.
    EXPECT_EQ(search.FindPath(), (std::vector<GridPoint>{{2, 2}, {30, 2}}));
    search.Reset({2, 2}, {12, 12});
    EXPECT_EQ(search.FindPath(), (std::vector<GridPoint>{{2, 2}, {12, 12}}));
}

TEST(JumpPointSearchTest, SeesCellsBlockedBetweenSearchesAndRepeatsWithoutReset)
{
    StaticGrid grid(20, 20);
    JumpPointSearch search(grid);
    search.Reset({0, 10}, {19, 10});
    const auto first = search.FindPath();
    EXPECT_NEAR(PathLength(first), 19, 1e-9);
    // A second call without Reset repeats the same query and must not be disturbed by what the
    // first left behind.
    EXPECT_EQ(search.FindPath(), first);
    for (int y = 0; y < 20; ++y) {
        // A wall across column 10 with one gap at y = 0, which forces a detour along the bottom.
        grid.SetWalkableAt(10, y, y == 0);
    }
    search.Reset({0, 10}, {19, 10});
    const auto detour = search.FindPath();
    EXPECT_EQ(PathFault(grid, detour, {0, 10}, {19, 10}), "");
    EXPECT_NEAR(PathLength(detour), *DijkstraLength(grid, {0, 10}, {19, 10}), 1e-9);
    // Closes the gap, so the two halves are cut off from each other.
    grid.SetWalkableAt(10, 0, false);
    search.Reset({0, 10}, {19, 10});
    EXPECT_TRUE(search.FindPath().empty());
}

TEST(JumpPointSearchTest, RepeatedSearchesAllocateNothing)
{
    std::mt19937 rng(7);
    StaticGrid grid(34, 40);
    for (int i = 0; i < 300; ++i) {
        // Cells may be drawn more than once, so at most 300 of the 1360 are blocked.
        grid.SetWalkableAt(int(rng() % 34), int(rng() % 40), false);
    }
    JumpPointSearch search(grid);
    std::vector<GridPoint> path;
    // Room for each cell once, so that appending points does not allocate and get blamed on the
    // search.
    path.reserve(34 * 40);
    // Drawn in advance, because growing this vector inside the counted loop would add allocations.
    std::vector<std::pair<GridPoint, GridPoint>> queries;
    for (int i = 0; i < 200; ++i) {
        queries.push_back({{int(rng() % 34), int(rng() % 40)}, {int(rng() % 34), int(rng() % 40)}});
    }
    int found = 0;
    g_allocations = 0;
    g_countAllocations = true;
    for (const auto& [start, end] : queries) {
        // There is no warm-up round: even the first search counts, so the search must have its
        // storage ready once it is constructed.
        search.Reset(start, end);
        found += search.FindPath(path);
    }
    // Counting ends before the checks, since the test framework may allocate.
    g_countAllocations = false;
    EXPECT_EQ(g_allocations.load(), 0);
    // Without this, a loop in which no search got anywhere would pass as well.
    EXPECT_GT(found, 0);
}

TEST(JumpPointSearchTest, PathLengthSumsStepCosts)
{
    EXPECT_DOUBLE_EQ(PathLength({}), 0);
    EXPECT_DOUBLE_EQ(PathLength({{0, 0}}), 0);
    // Three diagonal steps cost 3 * sqrt(2), then 4 up and 2 to the left, about 10.243 in total.
    EXPECT_NEAR(PathLength({{0, 0}, {3, 3}, {3, 7}, {1, 7}}), 3 * std::sqrt(2.0) + 4 + 2, 1e-12);
}

} // namespace
