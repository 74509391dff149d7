#pragma once

namespace Engine {
class ComponentRegistry;
}

namespace Engine::Audio {

/// Registers the audio module's component types for templates: "AudioSource".
void RegisterComponents(ComponentRegistry& registry);

} // namespace Engine::Audio
