#pragma once

#include "engine/runtime/Device.hpp"

#include <string>

// Geometry checks of the screens players judge: rectangles in screen pixels.
namespace AppTest {

/// Pixels of anti-aliasing a drawn edge may stray.
constexpr float kLayoutTolerance = 1.5f;

inline bool Inside(const Engine::PixelRect& inner, const Engine::PixelRect& outer, float tolerance = kLayoutTolerance)
{
    return inner.x >= outer.x - tolerance && inner.y >= outer.y - tolerance &&
           inner.x + inner.width <= outer.x + outer.width + tolerance &&
           inner.y + inner.height <= outer.y + outer.height + tolerance;
}

/// At least `gap` apart along one of the axes.
inline bool Apart(const Engine::PixelRect& a, const Engine::PixelRect& b, float gap)
{
    return a.x + a.width + gap <= b.x || b.x + b.width + gap <= a.x || a.y + a.height + gap <= b.y ||
           b.y + b.height + gap <= a.y;
}

inline std::string Describe(const Engine::PixelRect& r)
{
    return "[" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + " x " +
           std::to_string(r.height) + "]";
}

} // namespace AppTest
