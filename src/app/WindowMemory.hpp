#pragma once

#include "engine/render/WindowPlacement.hpp"

#include <optional>

namespace Engine {
class Preferences;
}

/// The desktop window as the player left it, kept in the preferences under keys of its own ("WindowX",
/// "WindowY", "WindowWidth", "WindowHeight", "WindowFullscreen") so that the next start opens it there.
struct WindowMemory {
    std::optional<Engine::Render::ScreenPosition> position;
    std::optional<int> width;
    std::optional<int> height;
    bool fullscreen = false;
};

/// The stored window. A group of values that cannot be a window's (a text, a size of zero, a position far
/// off any desktop, half of a pair) is left out with one console warning; the rest is used.
WindowMemory ReadWindowMemory(const Engine::Preferences& prefs);

/// Stores where the window is when not fullscreen, and whether it is fullscreen (values only in memory:
/// the runtime saves them with the other preferences when it stops).
void StoreWindowMemory(Engine::Preferences& prefs, const Engine::Render::ScreenRect& normal, bool fullscreen);
