#pragma once

#include "engine/render/FrameImage.hpp"
#include "engine/runtime/Device.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <stdexcept>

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

/// The union of the pixels that differ between two frames of the same size; nullopt when none differ.
inline std::optional<Engine::PixelRect> Difference(const Engine::Render::FrameImage& a, const Engine::Render::FrameImage& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height()) {
        throw std::runtime_error("frames of different sizes");
    }
    int minX = a.Width(), minY = a.Height(), maxX = -1, maxY = -1;
    const auto& pa = a.Pixels();
    const auto& pb = b.Pixels();
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(a.Width()) + static_cast<std::size_t>(x);
            if (pa[i] != pb[i]) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    }
    if (maxX < 0) {
        return std::nullopt;
    }
    // Rows were counted from the top; screen rectangles count from the bottom.
    float bottom = static_cast<float>(a.Height() - 1 - maxY);
    return Engine::PixelRect{static_cast<float>(minX), bottom, static_cast<float>(maxX - minX + 1),
                             static_cast<float>(maxY - minY + 1)};
}

} // namespace AppTest
