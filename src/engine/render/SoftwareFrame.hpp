#pragma once

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Window;

namespace Engine::Render {

/// A frame drawn in software into a surface of our own (ARGB8888) through SDL's software renderer, the way
/// a headless run draws it; with a window, shown by copying the surface into the window's own surface (on
/// X11 a shared-memory image) and presenting that. A window then shows exactly the pixels a headless frame
/// holds, and its frames cost one copy each instead of a texture upload and a textured draw through
/// whatever GL the machine has (in Xvfb, Mesa's software GL, which keeps several cores busy).
class SoftwareFrame {
public:
    /// `presenter`: the window that shows the frames, which stays the caller's and must outlive this frame;
    /// nullptr for a frame that is only drawn (headless). The window must have no SDL renderer of its own.
    explicit SoftwareFrame(SDL_Window* presenter = nullptr);
    ~SoftwareFrame();
    SoftwareFrame(const SoftwareFrame&) = delete;
    SoftwareFrame& operator=(const SoftwareFrame&) = delete;

    /// Makes the surface and its renderer that size, unless they already are; what was drawn is then gone.
    /// false (with SDL's error set) when either cannot be made; the frame is then empty.
    bool Resize(int width, int height);
    int Width() const;
    int Height() const;

    /// The surface drawn into and the software renderer drawing into it; nullptr until Resize succeeds.
    /// A Resize to another size makes both anew.
    SDL_Surface* Surface() const { return _surface; }
    SDL_Renderer* Renderer() const { return _renderer; }

    /// Shows what the surface holds in the presenter. false (with SDL's error set) when there is no
    /// presenter, its surface cannot be had or is of another size (the window was resized since the last
    /// Resize), or it refused.
    bool Present();

private:
    void Release();

    SDL_Window* _presenter;
    SDL_Surface* _surface = nullptr;
    SDL_Renderer* _renderer = nullptr;
};

} // namespace Engine::Render
