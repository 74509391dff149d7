#pragma once

#include "engine/runtime/Event.hpp"
#include "engine/runtime/RuntimeSystem.hpp"

#include <string>

namespace Engine {
class Runtime;
}
namespace Engine::Render {
class Window;
}
namespace Engine::UI {
class InputSystem;
}

/// The keys every desktop program has, apart from the scenes: F11 and Alt+Enter toggle borderless
/// fullscreen, Ctrl+Q quits as closing the window does. When the runtime stops, the window's place, size
/// and fullscreen state go into the preferences (see WindowMemory) for the next start; headless runs store
/// nothing.
class DesktopControls : public Engine::RuntimeSystem {
public:
    DesktopControls(Engine::Runtime& runtime, Engine::Render::Window& window, Engine::UI::InputSystem& input);

    void Shutdown(Engine::Runtime& runtime) override;

private:
    void OnKey(const std::string& name);

    Engine::Runtime& _runtime;
    Engine::Render::Window& _window;
    Engine::Subscription _keys;
};
