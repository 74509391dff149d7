#pragma once

namespace Engine {
class ComponentRegistry;
}

namespace Engine::Animation {

/// Registers the animation module's component types for templates: "Animator".
void RegisterComponents(ComponentRegistry& registry);

} // namespace Engine::Animation
