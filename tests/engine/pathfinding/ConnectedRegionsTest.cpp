/*
 * Checks region labelling on grids, which answers whether one cell can reach another without a
 * search. Random grids are labelled once and then queried many times, with a Dijkstra search as
 * the reference. A small hand-made grid pins down the region count, closed corners, and blocked or
 * outside cells.
 */
#include "engine/pathfinding/ConnectedRegions.hpp"

#include "engine/pathfinding/PathTestSupport.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

using Engine::Pathfinding::ConnectedRegions;
using Engine::Pathfinding::GridPoint;
using Engine::Pathfinding::StaticGrid;

namespace {

TEST(ConnectedRegionsTest, ReachabilityAgreesWithDijkstraOnRandomGrids)
{
    // The fixed seed makes a failure repeatable.
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> unit(0, 1);
    ConnectedRegions regions;  // reused across grid sizes, as storage is meant to be
    // Sizes go up and down on purpose: leftovers from a 130 x 9 grid would show in the 1 x 1 grid
    // after it.
    for (auto [width, height, share] : {std::tuple{34, 40, 0.3}, {34, 40, 0.45}, {70, 20, 0.35}, {130, 9, 0.3},
                                        {1, 1, 0.0}, {64, 64, 0.4}, {5, 129, 0.3}}) {
        for (int g = 0; g < 8; ++g) {
            StaticGrid grid(width, height);
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    grid.SetWalkableAt(x, y, unit(rng) >= share);
                }
            }
            // Labels describe the grid as it was at this call, so it has to follow the last cell
            // change.
            regions.Label(grid);
            for (int q = 0; q < 40; ++q) {
                const GridPoint a{int(rng() % width), int(rng() % height)};
                const GridPoint b{int(rng() % width), int(rng() % height)};
                const bool reference = PathTestSupport::DijkstraLength(grid, a, b).has_value();
                ASSERT_EQ(regions.CanReach(a, b), reference)
                    << width << "x" << height << " from (" << a.x << "," << a.y << ") to (" << b.x << "," << b.y << ")";
                // Label 0 is kept for blocked cells.
                EXPECT_EQ(regions.RegionAt(a) == 0, !grid.IsWalkableAt(a));
            }
        }
    }
}

TEST(ConnectedRegionsTest, CountsRegionsAndTreatsCornersAsClosed)
{
    // Two diagonal walls split a 6 x 6 grid into three regions; they touch only at corners.
    StaticGrid grid(6, 6);
    for (int i = 0; i < 6; ++i) {
        grid.SetWalkableAt(i, i, false);
        grid.SetWalkableAt(i, 5 - i, false);
    }
    ConnectedRegions regions;
    regions.Label(grid);
    EXPECT_EQ(regions.RegionCount(), 4);
    // The left and the bottom area meet only at the corner beside the blocked cell (1, 1), which
    // does not join them.
    EXPECT_NE(regions.RegionAt(0, 2), regions.RegionAt(2, 0));
    EXPECT_EQ(regions.RegionAt(2, 2), 0);
    // Points outside the grid read as 0 too, like blocked cells.
    EXPECT_EQ(regions.RegionAt(-1, 0), 0);
    EXPECT_EQ(regions.RegionAt(0, 6), 0);
    // A blocked start reaches what its open orthogonal neighbours reach.
    EXPECT_TRUE(regions.CanReach({0, 0}, {3, 0}));
    EXPECT_TRUE(regions.CanReach({0, 0}, {0, 2}));
    EXPECT_FALSE(regions.CanReach({0, 0}, {5, 2}));
    // A blocked end is unreachable, even from itself.
    EXPECT_FALSE(regions.CanReach({0, 0}, {0, 0}));
    EXPECT_TRUE(regions.CanReach({1, 0}, {1, 0}));
    EXPECT_FALSE(regions.CanReach({-1, 0}, {1, 0}));
}

} // namespace
