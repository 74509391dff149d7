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

/// A benchmark map from the shipped test data ('.', 'G', 'S' passable); throws std::runtime_error when broken.
Engine::Pathfinding::StaticGrid LoadMovingAiMap(const std::string& name);
std::vector<MovingAiScenario> LoadMovingAiScenarios(const std::string& name);
