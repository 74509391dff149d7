#pragma once

namespace Engine {
class ComponentRegistry;
}

namespace Engine::Render {

/// Registers the template type names "SpriteRenderer" and "Camera".
void RegisterComponents(ComponentRegistry& registry);

} // namespace Engine::Render
