#pragma once

#include "engine/runtime/Math.hpp"

namespace Engine::Render {

/// A position on the screen in pixels, measured from the lower-left corner with y growing upwards. Every
/// screen position the engine hands out or takes uses this convention; SDL's y-down window pixels never
/// leave the platform layer.
struct ScreenPoint {
    float x = 0;
    float y = 0;

    friend bool operator==(ScreenPoint, ScreenPoint) = default;
    friend Vector2 operator-(ScreenPoint a, ScreenPoint b) { return {a.x - b.x, a.y - b.y}; }
    friend ScreenPoint operator+(ScreenPoint p, Vector2 d) { return {p.x + d.x, p.y + d.y}; }
    Vector2 ToVector() const { return {x, y}; }
};

/// One raw pointer sample from the platform (mouse, touch) or from scripted input, before gesture handling.
struct PointerSample {
    enum class Kind { Down, Move, Up, Scroll };
    Kind kind = Kind::Move;
    int pointerId = -1;  ///< -1 for the mouse; 0, 1, ... for touches in the order they went down
    ScreenPoint position;
    float scroll = 0;    ///< wheel notches, positive away from the user (Scroll only)
};

} // namespace Engine::Render
