/*
 * Runs the search on published benchmark maps and compares path lengths with the optimal lengths
 * listed in their scenario files. Each path is also checked step by step against the grid, since a
 * right length alone does not prove a valid route.
 */
#include "engine/pathfinding/JumpPointSearch.hpp"

#include "engine/pathfinding/PathTestSupport.hpp"
#include "common/movingai/MovingAiData.hpp"

#include <gtest/gtest.h>

#include <string>

using Engine::Pathfinding::GridPoint;
using Engine::Pathfinding::JumpPointSearch;
using Engine::Pathfinding::PathLength;
using Engine::Pathfinding::StaticGrid;

namespace {

using Scenario = MovingAiScenario;

// One search object serves all scenarios, with a Reset before each. The step must be at least 1,
// or the loop would not advance.
void RunScenarios(const StaticGrid& grid, const std::vector<Scenario>& scenarios, std::size_t step)
{
    JumpPointSearch search(grid);
    std::vector<GridPoint> path;
    std::size_t run = 0;
    for (std::size_t i = 0; i < scenarios.size(); i += step) {
        const Scenario& s = scenarios[i];
        search.Reset(s.start, s.goal);
        ASSERT_TRUE(search.FindPath(path)) << "scenario " << i;
        EXPECT_NEAR(PathLength(path), s.optimal, 1e-3) << "scenario " << i;
        EXPECT_EQ(PathTestSupport::PathFault(grid, path, s.start, s.goal), "") << "scenario " << i;
        ++run;
    }
    testing::Test::RecordProperty("scenarios", static_cast<int>(run));
}

TEST(JumpPointSearchScenarioTest, ArenaEveryScenario)
{
    const StaticGrid grid = LoadMovingAiMap("arena.map");
    const auto scenarios = LoadMovingAiScenarios("arena.map.scen");
    // Guards against a partly read file, which would otherwise pass with fewer scenarios.
    ASSERT_EQ(scenarios.size(), 160U);
    RunScenarios(grid, scenarios, 1);
}

TEST(JumpPointSearchScenarioTest, MazeEveryFourthScenario)
{
    const StaticGrid grid = LoadMovingAiMap("maze512-32-9.map");
    ASSERT_EQ(grid.Width(), 512);
    const auto scenarios = LoadMovingAiScenarios("maze512-32-9.map.scen");
    ASSERT_EQ(scenarios.size(), 8010U);
    // Every fourth problem keeps all length buckets, from the shortest to the longest.
    RunScenarios(grid, scenarios, 4);
}

} // namespace
