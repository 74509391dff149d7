#pragma once

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace Engine::Render {

/// A frame drawn in software into a surface of our own (ARGB8888) through SDL's software renderer, the way
/// a headless run draws it; with a window, shown by uploading the whole surface to one streaming texture of
/// the window's renderer. A window then shows exactly the pixels a headless frame holds, and costs one
/// upload and one copy per shown frame instead of one textured draw per picture on whatever renderer SDL
/// picked (in Xvfb, Mesa's software GL, several times slower than our own blending).
class SoftwareFrame {
public:
    /// `presenter`: the window's renderer, which stays the caller's and must outlive this frame; nullptr for
    /// a frame that is only drawn (headless).
    explicit SoftwareFrame(SDL_Renderer* presenter = nullptr);
    ~SoftwareFrame();
    SoftwareFrame(const SoftwareFrame&) = delete;
    SoftwareFrame& operator=(const SoftwareFrame&) = delete;

    /// Makes the surface, its renderer and the texture that size, unless they already are; what was drawn is
    /// then gone. false (with SDL's error set) when any of them cannot be made; the frame is then empty.
    bool Resize(int width, int height);
    int Width() const;
    int Height() const;

    /// The surface drawn into and the software renderer drawing into it; nullptr until Resize succeeds.
    /// A Resize to another size makes both anew.
    SDL_Surface* Surface() const { return _surface; }
    SDL_Renderer* Renderer() const { return _renderer; }

    /// Shows what the surface holds through the presenter: upload, copy over the whole output, present.
    /// false (with SDL's error set) when there is no presenter or it refused.
    bool Present();

private:
    void Release();

    SDL_Renderer* _presenter;
    SDL_Surface* _surface = nullptr;
    SDL_Renderer* _renderer = nullptr;
    SDL_Texture* _texture = nullptr;
};

} // namespace Engine::Render
