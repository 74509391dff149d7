#pragma once

#include "engine/pathfinding/GridPoint.hpp"
#include "engine/pathfinding/StaticGrid.hpp"

#include <string>
#include <vector>

struct MovingAiScenario {
    Engine::Pathfinding::GridPoint start;
    Engine::Pathfinding::GridPoint goal;
    double optimal = 0;
};

/// A map of tests/data/movingai ('.', 'G', 'S' passable). Rows are kept in file order (y = row number): the
/// orientation plays no part in path lengths, and the scenarios use the same coordinates. Throws
/// std::runtime_error when a file is missing or broken.
Engine::Pathfinding::StaticGrid LoadMovingAiMap(const std::string& name);
/// Every problem of a scenario file, in file order; a malformed line throws.
std::vector<MovingAiScenario> LoadMovingAiScenarios(const std::string& name);
