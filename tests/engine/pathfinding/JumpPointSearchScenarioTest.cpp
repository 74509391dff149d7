#include "engine/pathfinding/JumpPointSearch.hpp"

#include "engine/pathfinding/PathTestSupport.hpp"
#include "common/TestPaths.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

using Engine::Pathfinding::GridPoint;
using Engine::Pathfinding::JumpPointSearch;
using Engine::Pathfinding::PathLength;
using Engine::Pathfinding::StaticGrid;

namespace {

struct Scenario {
    GridPoint start;
    GridPoint goal;
    double optimal = 0;
};

std::filesystem::path DataDir() { return TestCommon::SourceDir() / "tests" / "data" / "movingai"; }

// Map rows are read top row first and kept in that order (y = line number): the orientation plays no part in
// path lengths, and the scenarios use the same coordinates.
StaticGrid LoadMap(const std::string& name)
{
    std::ifstream in(DataDir() / name);
    if (!in) {
        throw std::runtime_error("cannot open map " + name);
    }
    std::string word;
    int width = 0;
    int height = 0;
    while (in >> word && word != "map") {
        if (word == "height") {
            in >> height;
        } else if (word == "width") {
            in >> width;
        } else if (word == "type") {
            in >> word;
        }
    }
    StaticGrid grid(width, height);
    std::string line;
    std::getline(in, line);
    for (int y = 0; y < height; ++y) {
        if (!std::getline(in, line) || static_cast<int>(line.size()) < width) {
            throw std::runtime_error("map " + name + " ends early at row " + std::to_string(y));
        }
        for (int x = 0; x < width; ++x) {
            const char c = line[x];
            grid.SetWalkableAt(x, y, c == '.' || c == 'G' || c == 'S');
        }
    }
    return grid;
}

std::vector<Scenario> LoadScenarios(const std::string& name)
{
    std::ifstream in(DataDir() / name);
    if (!in) {
        throw std::runtime_error("cannot open scenarios " + name);
    }
    std::string line;
    std::getline(in, line);
    std::vector<Scenario> scenarios;
    while (std::getline(in, line)) {
        if (line.empty()) {
            continue;
        }
        std::istringstream fields(line);
        int bucket = 0;
        std::string map;
        int width = 0;
        int height = 0;
        Scenario s;
        if (!(fields >> bucket >> map >> width >> height >> s.start.x >> s.start.y >> s.goal.x >> s.goal.y >>
              s.optimal)) {
            throw std::runtime_error("bad scenario line in " + name + ": " + line);
        }
        scenarios.push_back(s);
    }
    return scenarios;
}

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
    const StaticGrid grid = LoadMap("arena.map");
    const auto scenarios = LoadScenarios("arena.map.scen");
    ASSERT_EQ(scenarios.size(), 160U);
    RunScenarios(grid, scenarios, 1);
}

TEST(JumpPointSearchScenarioTest, MazeEveryFourthScenario)
{
    const StaticGrid grid = LoadMap("maze512-32-9.map");
    ASSERT_EQ(grid.Width(), 512);
    const auto scenarios = LoadScenarios("maze512-32-9.map.scen");
    ASSERT_EQ(scenarios.size(), 8010U);
    // Every fourth problem keeps all length buckets, from the shortest to the longest.
    RunScenarios(grid, scenarios, 4);
}

} // namespace
