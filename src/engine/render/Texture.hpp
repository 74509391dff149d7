#pragma once

#include <memory>

struct SDL_Texture;

namespace Engine::Render {

/// A texture of one renderer. Destroying a renderer frees its textures, so a texture that outlives its
/// renderer (held by a component destroyed after the window) must not free itself again: it watches a
/// token that the renderer's owner drops first.
class Texture {
public:
    Texture(SDL_Texture* texture, std::weak_ptr<const void> rendererAlive, int width, int height);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    /// nullptr once the renderer is gone.
    SDL_Texture* Get() const;
    int Width() const { return _width; }
    int Height() const { return _height; }

private:
    SDL_Texture* _texture;
    std::weak_ptr<const void> _rendererAlive;
    int _width;
    int _height;
};

using TexturePtr = std::shared_ptr<Texture>;

} // namespace Engine::Render
