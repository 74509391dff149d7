#pragma once

#include "engine/render/ScreenPoint.hpp"
#include "game/board/GridPoint.hpp"

#include <optional>

namespace Engine {
class Runtime;
}

/// A position in window pixels: origin at the top-left corner, x to the right, y down, the way SDL and X11
/// report the mouse and the way a screenshot's rows are numbered. These are the pixels of the drawn frame
/// (on a display that scales windows, SDL's window coordinates times the scale). The engine's screen points
/// have their origin at the lower left with y up; the functions below convert for the current screen.
struct WindowPixel {
    float x = 0;
    float y = 0;
    friend bool operator==(WindowPixel, WindowPixel) = default;
};

Engine::Render::ScreenPoint WindowPixelToScreenPoint(Engine::Runtime& runtime, WindowPixel pixel);
WindowPixel ScreenPointToWindowPixel(Engine::Runtime& runtime, Engine::Render::ScreenPoint point);

/// Where a board grid point shows: its world position (without the perspective correction, as the line
/// drawer reads a pointer back into the grid) through the main camera. nullopt when no camera is active.
std::optional<WindowPixel> GridPointToWindowPixel(Engine::Runtime& runtime, GridPoint point);
