#pragma once

#include "engine/render/WindowPlacement.hpp"
#include "engine/ui/InputSystem.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace Engine {
class Runtime;
}

namespace Engine::Render {
class Window;
}

namespace Engine::UI {

/// How the game presents itself (the entry point of the game's main program and of tools).
struct PresentationSettings {
    bool headless = false;  ///< SDL dummy video driver, software renderer into an off-screen surface
    int width = 540;
    int height = 960;
    std::string title = "Fenceline";
    bool keepLastFrame = false;  ///< with a window, keep each frame readable (needed for screenshots)
    // The window's place, least size and fullscreen start, as Render::WindowSettings takes them.
    std::optional<Render::ScreenPosition> position;
    bool fitKeepsShape = true;
    int minWidth = 0;
    int minHeight = 0;
    bool fullscreen = false;
    std::optional<bool> skipUnchangedFrames;
    InputSettings input;
};

struct Presentation {
    Render::Window& window;
    InputSystem& input;
};

/// Registers every drawing and interface component type with the runtime, then adds the window (world
/// sprites, then canvases) and the input system, in that order. A second call returns what the first added.
/// Raises Render::PresentationError when no window or surface can be made.
Presentation AddPresentation(Runtime& runtime, const PresentationSettings& settings = {});

/// Writes the last frame drawn as a PNG file; false (with a console error) when there is none to write or the
/// file cannot be written.
bool SaveScreenshot(Runtime& runtime, const std::filesystem::path& path);

} // namespace Engine::UI
