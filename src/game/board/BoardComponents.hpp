#pragma once

namespace Engine {
class ComponentRegistry;
}

/// Registers the board's component types under the names the skins' templates use: "Unit", "UnitInBush",
/// "StaticObstacle", "StaticObstacleSection" and "PathGridDebug".
void RegisterBoardComponents(Engine::ComponentRegistry& registry);
