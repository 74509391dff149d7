#include "engine/render/FrameImage.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <memory>

namespace Engine::Render {

namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

std::uint32_t Pack(Rgba8 c)
{
    return (std::uint32_t{c.a} << 24) | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | std::uint32_t{c.b};
}

} // namespace

FrameImage::FrameImage(int width, int height, Rgba8 fill)
    : _width(width > 0 ? width : 0), _height(height > 0 ? height : 0),
      _pixels(static_cast<std::size_t>(_width) * static_cast<std::size_t>(_height), Pack(fill))
{
}

Rgba8 FrameImage::At(int x, int yFromTop) const
{
    if (x < 0 || yFromTop < 0 || x >= _width || yFromTop >= _height) {
        return {0, 0, 0, 0};
    }
    std::uint32_t p = _pixels[static_cast<std::size_t>(yFromTop) * static_cast<std::size_t>(_width) + static_cast<std::size_t>(x)];
    return {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p),
            static_cast<std::uint8_t>(p >> 24)};
}

Rgba8 FrameImage::AtScreenPoint(ScreenPoint point) const
{
    return At(static_cast<int>(std::floor(point.x)), _height - 1 - static_cast<int>(std::floor(point.y)));
}

void FrameImage::Set(int x, int yFromTop, Rgba8 color)
{
    if (x >= 0 && yFromTop >= 0 && x < _width && yFromTop < _height) {
        _pixels[static_cast<std::size_t>(yFromTop) * static_cast<std::size_t>(_width) + static_cast<std::size_t>(x)] = Pack(color);
    }
}

bool FrameImage::SavePng(const std::filesystem::path& path, std::string* error) const
{
    auto fail = [&](std::string why) {
        if (error != nullptr) {
            *error = std::move(why);
        }
        return false;
    };
    if (Empty()) {
        return fail("the image is empty");
    }
    // The surface only borrows the pixels; IMG_SavePNG does not write to them.
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(_pixels.data()), _width, _height,
                                                          32, _width * 4, SDL_PIXELFORMAT_ARGB8888));
    if (!surface) {
        return fail(SDL_GetError());
    }
    if (IMG_SavePNG(surface.get(), path.string().c_str()) != 0) {
        return fail(std::string("cannot write ") + path.string() + ": " + IMG_GetError());
    }
    return true;
}

std::optional<FrameImage> FrameImage::Load(const std::filesystem::path& path)
{
    SurfacePtr loaded(IMG_Load(path.string().c_str()));
    if (!loaded) {
        return std::nullopt;
    }
    SurfacePtr surface(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_ARGB8888, 0));
    if (!surface) {
        return std::nullopt;
    }
    FrameImage image(surface->w, surface->h);
    SDL_LockSurface(surface.get());
    for (int y = 0; y < surface->h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
        std::copy(row, row + surface->w, image._pixels.begin() + static_cast<std::ptrdiff_t>(y) * surface->w);
    }
    SDL_UnlockSurface(surface.get());
    return image;
}

} // namespace Engine::Render
