#pragma once

namespace Engine {
class ComponentRegistry;
}

/// Registers the template type names of the app services: "SoundsManager", "SimpleButtonOnPressSound",
/// "LocalizeText", "LocalizeRichText", "LocalizeImage" and "FPSCounter".
void RegisterServiceComponents(Engine::ComponentRegistry& registry);
