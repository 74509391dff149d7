/*
 * Listens for key names from the input system, turns them into calls on the window or the runtime,
 * and at shutdown hands the window's placement to the preferences.
 */
#include "app/DesktopControls.hpp"

#include "app/WindowMemory.hpp"
#include "engine/render/Window.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/ui/InputSystem.hpp"

DesktopControls::DesktopControls(Engine::Runtime& runtime, Engine::Render::Window& window,
                                 Engine::UI::InputSystem& input)
    : _runtime(runtime), _window(window), _keys(input.KeyDown.Subscribe([this](const std::string& name) { OnKey(name); }))
{
}

void DesktopControls::OnKey(const std::string& name)
{
    if (name == "F11" || name == "Alt+Return" || name == "Alt+Keypad Enter") {
        _window.SetFullscreen(!_window.Fullscreen());
    } else if (name == "Ctrl+Q") {
        _runtime.Quit(0);
    }
}

void DesktopControls::Shutdown(Engine::Runtime& runtime)
{
    // Dropped first, so no key event reaches OnKey once shutdown has begun.
    _keys.Reset();
    if (auto normal = _window.NormalPlacement(); normal && !_window.Headless()) {
        StoreWindowMemory(runtime.Prefs(), *normal, _window.Fullscreen());
    }
}
