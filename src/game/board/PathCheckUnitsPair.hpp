#pragma once

#include "engine/runtime/Object.hpp"
#include "game/board/GridPoint.hpp"

#include <optional>
#include <vector>

class Unit;

/// One zombie and one human, with the last answer to whether the zombie can walk to the human.
struct PathCheckUnitsPair {
    /// Takes the two units' configured grid points at once: units never move on the grid.
    PathCheckUnitsPair(Unit* zombieController, Unit* humanController);

    Engine::Ref<Unit> ZombieController;
    Engine::Ref<Unit> HumanController;
    /// Jump points from the zombie's grid point to the human's; none until the first search, empty when the
    /// last search found no path.
    std::optional<std::vector<GridPoint>> Path;

    bool hasPath() const { return Path.has_value() && !Path->empty(); }

    GridPoint ZombiePoint;
    GridPoint HumanPoint;
};
