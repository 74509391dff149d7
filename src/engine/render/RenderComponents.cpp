/*
 * Ties two component classes to the type names that templates use, in the registry the caller
 * passes in.
 */
#include "engine/render/RenderComponents.hpp"

#include "engine/render/Camera.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/runtime/ComponentRegistry.hpp"

namespace Engine::Render {

void RegisterComponents(ComponentRegistry& registry)
{
    registry.Register<SpriteRenderer>("SpriteRenderer");
    registry.Register<Camera>("Camera");
}

} // namespace Engine::Render
