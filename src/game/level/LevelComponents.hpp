#pragma once

namespace Engine {
class ComponentRegistry;
}

/// Registers the level scene's component types with the names its templates use: "DragListener",
/// "LinesDrawer" and "CrossLine".
void RegisterLevelComponents(Engine::ComponentRegistry& registry);
