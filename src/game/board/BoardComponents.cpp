/*
 * Ties the board's component types to the string names the registry knows them by; the names are
 * separate literals, so renaming a type does not change its registered name.
 */
#include "game/board/BoardComponents.hpp"

#include "engine/runtime/ComponentRegistry.hpp"
#include "game/board/PathGridDebug.hpp"
#include "game/board/StaticObstacle.hpp"
#include "game/board/StaticObstacleSection.hpp"
#include "game/board/Unit.hpp"
#include "game/board/UnitInBush.hpp"

void RegisterBoardComponents(Engine::ComponentRegistry& registry)
{
    registry.Register<Unit>("Unit");
    registry.Register<UnitInBush>("UnitInBush");
    registry.Register<StaticObstacle>("StaticObstacle");
    registry.Register<StaticObstacleSection>("StaticObstacleSection");
    registry.Register<PathGridDebug>("PathGridDebug");
}
