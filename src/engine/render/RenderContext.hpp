#pragma once

#include "engine/render/ScreenPoint.hpp"
#include "engine/render/Texture.hpp"
#include "engine/runtime/Device.hpp"
#include "engine/runtime/Math.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct SDL_Color;
struct SDL_Rect;
struct SDL_Renderer;
struct SDL_Surface;

namespace Engine::Render {

class Fonts;
class PictureCache;

/// Counters of the drawing layer. Per-frame counts are reset when a frame begins; totals only grow.
struct RenderStats {
    std::int64_t frames = 0;
    std::int64_t framesShown = 0;         ///< total: frames drawn and shown (an unchanged frame is not redrawn)
    std::int64_t quadsDrawn = 0;          ///< in the last frame
    std::int64_t spritesDrawn = 0;        ///< in the last frame
    std::int64_t textRasterizations = 0;  ///< total: label texts turned into pictures
    std::int64_t svgRasterizations = 0;   ///< total: vector pictures rasterised at some size
};

/// A quad on the screen: corners in screen pixels (y up), in the order bottom-left, bottom-right,
/// top-right, top-left of the picture drawn on it.
struct ScreenQuad {
    ScreenPoint corners[4];

    /// The rectangle (x0, y0)-(x1, y1) of a local space mapped to the screen by `toScreen`.
    static ScreenQuad Of(const Affine2& toScreen, float x0, float y0, float x1, float y1);
};

/// What a drawing pass needs during one frame: the renderer, the output size and the shared caches.
class RenderContext {
public:
    /// `softwareTarget`: the surface a software renderer draws into, when we own it; pictures are then kept
    /// as pixels and blended into it directly.
    RenderContext(SDL_Renderer* renderer, SDL_Surface* softwareTarget, PictureCache& pictures, Fonts& fonts,
                  RenderStats& stats);
    ~RenderContext();
    RenderContext(const RenderContext&) = delete;
    RenderContext& operator=(const RenderContext&) = delete;

    SDL_Renderer* Renderer() const { return _renderer; }
    /// Draws with another renderer (and software target) from here on, as when the frame's surface is made
    /// anew at another size. Pictures kept as pixels stay usable; the clip is kept.
    void Retarget(SDL_Renderer* renderer, SDL_Surface* softwareTarget);
    int Width() const { return _width; }
    int Height() const { return _height; }
    void SetOutputSize(int width, int height);

    PictureCache& Pictures() { return _pictures; }
    Fonts& GetFonts() { return _fonts; }
    RenderStats& Stats() { return _stats; }

    /// A texture made from a surface (the surface stays the caller's); nullptr when the renderer refuses.
    TexturePtr CreateTexture(SDL_Surface* surface);
    /// Draws the texture stretched over the quad, modulated by `color`; without a texture, fills the quad.
    void DrawQuad(const Texture* texture, const ScreenQuad& quad, Color color);
    /// Limits drawing to a screen rectangle (pixels, origin lower-left); nullopt draws everywhere.
    void SetClip(const std::optional<PixelRect>& clip);

    /// Makes every texture of this renderer unusable (called just before the renderer is destroyed).
    void ReleaseTextures();

    /// From here to the next Replay or DropRecording, draws and clips are kept instead of made, so that the
    /// window can tell a frame equal to the one on screen and spare itself drawing and presenting it.
    void BeginRecording();
    /// Whether the recorded draws differ from those of the last replay (a texture counts by identity).
    bool RecordingDiffers() const;
    /// Draws and clips are made again from here on; the recorded ones stay for Replay.
    void StopRecording();
    /// Makes the recorded draws; they become the frame later recordings are compared with.
    void Replay();
    void DropRecording();
    bool Recording() const { return _recording; }

private:
    struct Command {
        bool clip = false;
        std::optional<PixelRect> clipRect;
        const Texture* texture = nullptr;  // valid only during the frame that recorded it
        std::uint64_t textureSerial = 0;
        ScreenQuad quad{};
        Color color;
        bool SameAs(const Command& other) const;
    };

    void Draw(const Texture* texture, const ScreenQuad& quad, Color color, float minX, float maxX, float minY,
              float maxY);
    void ApplyClip(const std::optional<PixelRect>& clip);
    void BlendInSoftware(const Texture* texture, const ScreenQuad& quad, SDL_Color tint);
    SDL_Rect ClipRect(const PixelRect& clip) const;

    SDL_Renderer* _renderer;
    SDL_Surface* _softwareTarget;
    std::optional<PixelRect> _clip;
    PictureCache& _pictures;
    Fonts& _fonts;
    RenderStats& _stats;
    int _width = 0;
    int _height = 0;
    std::shared_ptr<const void> _alive;
    bool _recording = false;
    std::vector<Command> _recorded;
    std::vector<Command> _shown;
};

} // namespace Engine::Render
