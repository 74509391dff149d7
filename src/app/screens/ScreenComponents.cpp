#include "app/screens/ScreenComponents.hpp"

#include "app/screens/SafeScreenHelper.hpp"
#include "engine/runtime/ComponentRegistry.hpp"

void RegisterScreenComponents(Engine::ComponentRegistry& registry)
{
    registry.Register<SafeScreenHelper>("SafeScreenHelper");
}
