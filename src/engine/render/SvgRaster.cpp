/*
 * Rasterises SVG text through SDL_image, and for files copies the result into a frame image of
 * 32-bit ARGB pixels. The file path reads all the bytes, calls the text path, converts the surface
 * and copies it; a failure at any step is reported with the file's name in front.
 */
#include "engine/render/SvgRaster.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <fstream>
#include <memory>
#include <sstream>

namespace Engine::Render {

SDL_Surface* RasterizeSvgText(const std::string& svg, int width)
{
    // SDL_image leaks its parsed document when that has no size, so text that cannot be a sized SVG
    // document never reaches it.
    std::size_t root = svg.find("<svg");
    if (root == std::string::npos ||
        (svg.find("width", root) == std::string::npos && svg.find("viewBox", root) == std::string::npos)) {
        IMG_SetError("not an SVG document with a size");
        return nullptr;
    }
    // The stream reads straight from the string's buffer without copying it, so it is closed
    // before the string can go away.
    SDL_RWops* source = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    if (source == nullptr) {
        return nullptr;
    }
    // A height of 0 lets SDL_image derive it from the width.
    SDL_Surface* surface = width > 0 ? IMG_LoadSizedSVG_RW(source, width, 0) : IMG_LoadSVG_RW(source);
    SDL_RWclose(source);
    return surface;
}

std::optional<FrameImage> RasterizeSvgFile(const std::filesystem::path& file, int width, std::string* error)
{
    auto fail = [&](const std::string& why) -> std::optional<FrameImage> {
        if (error != nullptr) {
            *error = file.string() + ": " + why;
        }
        return std::nullopt;
    };
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return fail("cannot be read");
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> raster(RasterizeSvgText(text.str(), width), SDL_FreeSurface);
    if (!raster) {
        return fail(IMG_GetError());
    }
    // After this conversion each pixel is one 32-bit ARGB value, which the row copy below relies
    // on.
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> pixels(
        SDL_ConvertSurfaceFormat(raster.get(), SDL_PIXELFORMAT_ARGB8888, 0), SDL_FreeSurface);
    if (!pixels) {
        return fail(SDL_GetError());
    }
    FrameImage image(pixels->w, pixels->h);
    SDL_LockSurface(pixels.get());
    for (int y = 0; y < pixels->h; ++y) {
        // The pitch is in bytes and may exceed four times the width, so rows are copied one by
        // one.
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const Uint8*>(pixels->pixels) + y * pixels->pitch);
        std::copy(row, row + pixels->w, image.Pixels().begin() + static_cast<std::ptrdiff_t>(y) * pixels->w);
    }
    SDL_UnlockSurface(pixels.get());
    return image;
}

} // namespace Engine::Render
