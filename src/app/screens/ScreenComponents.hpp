#pragma once

namespace Engine {
class ComponentRegistry;
}

/// Registers the template type names of the app's screen helpers: "SafeScreenHelper".
void RegisterScreenComponents(Engine::ComponentRegistry& registry);
