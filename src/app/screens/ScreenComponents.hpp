#pragma once

namespace Engine {
class ComponentRegistry;
}

/// Registers the template type names of the app's screens and their helpers: "SafeScreenHelper", "WinScreen",
/// "GameOverScreen", "SettingsScreen".
void RegisterScreenComponents(Engine::ComponentRegistry& registry);
