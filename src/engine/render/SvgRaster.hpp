#pragma once

#include "engine/render/FrameImage.hpp"

#include <filesystem>
#include <optional>
#include <string>

struct SDL_Surface;

namespace Engine::Render {

/// An SVG document rasterised `width` pixels wide (0: at its own size), its height following its shape.
/// The caller frees the surface (SDL_FreeSurface); nullptr, with the reason in IMG_GetError, when the text
/// is no SVG document with a size.
SDL_Surface* RasterizeSvgText(const std::string& svg, int width);

/// An SVG file rasterised `width` pixels wide, with its transparency; nullopt, with the reason in `error`,
/// when the file cannot be read or is no SVG document with a size.
std::optional<FrameImage> RasterizeSvgFile(const std::filesystem::path& file, int width, std::string* error = nullptr);

} // namespace Engine::Render
