/*
 * Binds each screen component class to a string equal to its own name, one Register call per
 * class, so templates can refer to these classes by text.
 */
#include "app/screens/ScreenComponents.hpp"

#include "app/screens/GameOverScreen.hpp"
#include "app/screens/SafeScreenHelper.hpp"
#include "app/screens/SettingsScreen.hpp"
#include "app/screens/WinScreen.hpp"
#include "engine/runtime/ComponentRegistry.hpp"

void RegisterScreenComponents(Engine::ComponentRegistry& registry)
{
    registry.Register<SafeScreenHelper>("SafeScreenHelper");
    registry.Register<WinScreen>("WinScreen");
    registry.Register<GameOverScreen>("GameOverScreen");
    registry.Register<SettingsScreen>("SettingsScreen");
}
