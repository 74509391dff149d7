/*
 * Copies both units' configured grid points at construction, so later reads of the points need not
 * go through references that may be empty.
 */
#include "game/board/PathCheckUnitsPair.hpp"

#include "game/board/Unit.hpp"

namespace {

GridPoint PointOf(const Unit* unit)
{
    // A null unit gives (-1, -1), below the first column and row.
    return unit != nullptr ? GridPoint{unit->UnitConfig().X, unit->UnitConfig().Y} : GridPoint{-1, -1};
}

} // namespace

PathCheckUnitsPair::PathCheckUnitsPair(Unit* zombieController, Unit* humanController)
    : ZombieController(zombieController != nullptr ? Engine::RefTo(*zombieController) : Engine::Ref<Unit>()),
      HumanController(humanController != nullptr ? Engine::RefTo(*humanController) : Engine::Ref<Unit>()),
      ZombiePoint(PointOf(zombieController)), HumanPoint(PointOf(humanController))
{
}
