#pragma once

#include "engine/render/ScreenPoint.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Engine::Render {

struct Rgba8 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;
    friend bool operator==(Rgba8, Rgba8) = default;
};

/// Pixels of a frame (or any picture) in memory, rows from the top.
class FrameImage {
public:
    FrameImage() = default;
    FrameImage(int width, int height, Rgba8 fill = {});

    int Width() const { return _width; }
    int Height() const { return _height; }
    bool Empty() const { return _width == 0 || _height == 0; }

    /// Pixel at column x, row y counted from the top; a transparent black pixel outside the image.
    Rgba8 At(int x, int yFromTop) const;
    /// The pixel under a screen point (y up from the lower-left corner).
    Rgba8 AtScreenPoint(ScreenPoint point) const;
    void Set(int x, int yFromTop, Rgba8 color);
    /// Packed 0xAARRGGBB values, row after row from the top.
    const std::vector<std::uint32_t>& Pixels() const { return _pixels; }
    std::vector<std::uint32_t>& Pixels() { return _pixels; }

    /// Writes a PNG in one piece (a temporary file renamed over the old one, or in place for a device): on a
    /// failed or short write the old file stays, the result is false and `error` (when given) says why.
    bool SavePng(const std::filesystem::path& path, std::string* error = nullptr) const;
    /// Reads a PNG (or any picture the image library reads); nullopt when it cannot.
    static std::optional<FrameImage> Load(const std::filesystem::path& path);

private:
    int _width = 0;
    int _height = 0;
    std::vector<std::uint32_t> _pixels;
};

} // namespace Engine::Render
