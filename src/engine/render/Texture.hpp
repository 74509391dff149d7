#pragma once

#include <cstdint>
#include <memory>

struct SDL_Surface;
struct SDL_Texture;

namespace Engine::Render {

/// A picture ready for drawing: a texture of one renderer, or (when the frame is drawn in software into a
/// surface we own) the picture's pixels. Destroying a renderer frees its textures, so a texture that
/// outlives its renderer (held by a component destroyed after the window) must not free itself again: it
/// watches a token that the renderer's owner drops first.
class Texture {
public:
    Texture(SDL_Texture* texture, std::weak_ptr<const void> rendererAlive, int width, int height);
    /// Takes ownership of an ARGB8888 surface; `inked` is its part that is not fully transparent.
    Texture(SDL_Surface* pixels, int width, int height, int inkedX, int inkedY, int inkedWidth, int inkedHeight);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    /// The renderer's texture; nullptr for pixels, and once the renderer is gone.
    SDL_Texture* Get() const;
    SDL_Surface* Pixels() const { return _pixels; }
    /// The not fully transparent part of the pixels: x, y, width, height.
    const int* Inked() const { return _inked; }
    bool Usable() const { return _pixels != nullptr || Get() != nullptr; }
    int Width() const { return _width; }
    int Height() const { return _height; }
    /// Unique to this texture for the life of the process: a new texture at a freed one's address still
    /// counts as another picture.
    std::uint64_t Serial() const { return _serial; }

private:
    std::uint64_t _serial;
    SDL_Texture* _texture = nullptr;
    SDL_Surface* _pixels = nullptr;
    std::weak_ptr<const void> _rendererAlive;
    int _inked[4] = {0, 0, 0, 0};
    int _width;
    int _height;
};

using TexturePtr = std::shared_ptr<Texture>;

} // namespace Engine::Render
