/*
 * Holds either a renderer's texture or a surface of pixels, and frees whichever it has. Each
 * object takes the next number from a process-wide atomic counter as its serial.
 */
#include "engine/render/Texture.hpp"

#include <SDL.h>

#include <atomic>

namespace Engine::Render {

namespace {

std::atomic<std::uint64_t> g_lastSerial{0};

} // namespace

Texture::Texture(SDL_Texture* texture, std::weak_ptr<const void> rendererAlive, int width, int height)
    : _serial(++g_lastSerial), _texture(texture), _rendererAlive(std::move(rendererAlive)), _width(width), _height(height)
{
}

Texture::Texture(SDL_Surface* pixels, int width, int height, int inkedX, int inkedY, int inkedWidth, int inkedHeight)
    : _serial(++g_lastSerial), _pixels(pixels), _inked{inkedX, inkedY, inkedWidth, inkedHeight}, _width(width), _height(height)
{
}

Texture::~Texture()
{
    // Once the token has expired, the renderer has already freed the texture, and destroying it
    // again would be a double free. The surface below depends on no renderer.
    if (_texture != nullptr && !_rendererAlive.expired()) {
        SDL_DestroyTexture(_texture);
    }
    if (_pixels != nullptr) {
        SDL_FreeSurface(_pixels);
    }
}

SDL_Texture* Texture::Get() const { return _rendererAlive.expired() ? nullptr : _texture; }

} // namespace Engine::Render
