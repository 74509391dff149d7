/*
 * Draws textured or plain quads and sets clipping, through an SDL renderer or by blending straight
 * into a software surface when there is one. DrawQuad drops what cannot show, then draws at once
 * or, while recording, stores a command. A recorded frame can be compared with the one last
 * replayed, then replayed or dropped. Positions come in with y up and are flipped with the output
 * height, so the size must be set before drawing. Commands keep plain texture pointers, so the
 * textures must live until the replay.
 */
#include "engine/render/RenderContext.hpp"

#include "engine/render/SoftwareQuad.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace Engine::Render {

namespace {

// Clamping first keeps the result within 0 to 255; 0.5 gives 127.5, which rounds to 128.
Uint8 Channel(float value) { return static_cast<Uint8>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); }

} // namespace

// The corner order is relied on when drawing: 0 to 1 runs along the picture's bottom edge and 0 to
// 3 up its left edge, before any turn or mirroring.
ScreenQuad ScreenQuad::Of(const Affine2& toScreen, float x0, float y0, float x1, float y1)
{
    auto at = [&](float x, float y) {
        Vector2 p = toScreen.Apply({x, y});
        return ScreenPoint{p.x, p.y};
    };
    return {{at(x0, y0), at(x1, y0), at(x1, y1), at(x0, y1)}};
}

// `_alive` is a token whose value is not used: renderer textures get a weak reference to it, which
// expires once ReleaseTextures lets it go.
RenderContext::RenderContext(SDL_Renderer* renderer, SDL_Surface* softwareTarget, PictureCache& pictures, Fonts& fonts,
                             RenderStats& stats)
    : _renderer(renderer), _softwareTarget(softwareTarget), _pictures(pictures), _fonts(fonts), _stats(stats),
      _alive(std::make_shared<int>(0))
{
}

RenderContext::~RenderContext() = default;

void RenderContext::Retarget(SDL_Renderer* renderer, SDL_Surface* softwareTarget)
{
    _renderer = renderer;
    _softwareTarget = softwareTarget;
    // SDL keeps the clip in the renderer, so a new one must be given the current clip again. While
    // recording this is skipped, as the replay applies the recorded clips.
    if (_renderer != nullptr && !_recording) {
        ApplyClip(_clip);
    }
}

void RenderContext::SetOutputSize(int width, int height)
{
    _width = width;
    _height = height;
}

TexturePtr RenderContext::CreateTexture(SDL_Surface* surface)
{
    // After ReleaseTextures the token is gone and no texture is made any more.
    if (surface == nullptr || _renderer == nullptr || !_alive) {
        return nullptr;
    }
    // In software mode the pixels are kept in one fixed format for BlendQuad, together with their
    // inked rectangle, which is passed along when the picture is drawn.
    if (_softwareTarget != nullptr) {
        SDL_Surface* pixels = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
        if (pixels == nullptr) {
            return nullptr;
        }
        SDL_Rect ink = InkedRect(pixels);
        return std::make_shared<Texture>(pixels, surface->w, surface->h, ink.x, ink.y, ink.w, ink.h);
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(_renderer, surface);
    if (texture == nullptr) {
        return nullptr;
    }
    // Blending lets the alpha of picture and tint mix with what lies below instead of overwriting
    // it; linear scaling smooths pictures drawn at another size.
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    return std::make_shared<Texture>(texture, std::weak_ptr<const void>(_alive), surface->w, surface->h);
}

void RenderContext::DrawQuad(const Texture* texture, const ScreenQuad& quad, Color color)
{
    if (color.a <= 0.0f || _renderer == nullptr) {
        return;
    }
    float minX = quad.corners[0].x, maxX = minX, minY = quad.corners[0].y, maxY = minY;
    for (const ScreenPoint& p : quad.corners) {
        // Needed before the bounds test: comparisons with a NaN are false, so such a quad would
        // not be culled there.
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
            return;  // a degenerate transform (a scale or position that is not a number) draws nothing
        }
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const auto height = static_cast<float>(_height);
    // A quad that only touches the edge covers nothing: on an 800 wide output, one starting at x =
    // 800 is skipped.
    if (maxX <= 0 || maxY <= 0 || minX >= static_cast<float>(_width) || minY >= height) {
        return;
    }
    if (texture != nullptr && !texture->Usable()) {
        return;
    }
    // Counted when recorded, not when replayed, so a replay does not count a quad twice.
    ++_stats.quadsDrawn;
    if (_recording) {
        _recorded.push_back({.texture = texture, .textureSerial = texture != nullptr ? texture->Serial() : 0,
                             .quad = quad, .color = color});
        return;
    }
    Draw(texture, quad, color, minX, maxX, minY, maxY);
}

void RenderContext::Draw(const Texture* texture, const ScreenQuad& quad, Color color, float minX, float maxX,
                         float minY, float maxY)
{
    const auto height = static_cast<float>(_height);
    const SDL_Color tint{Channel(color.r), Channel(color.g), Channel(color.b), Channel(color.a)};
    if (texture != nullptr && texture->Pixels() != nullptr && _softwareTarget != nullptr) {
        BlendInSoftware(texture, quad, tint);
        return;
    }
    SDL_Texture* sdlTexture = texture != nullptr ? texture->Get() : nullptr;

    // Picture axes on the screen (y up): u towards the picture's right edge, v towards its top edge.
    Vector2 u = quad.corners[1] - quad.corners[0];
    Vector2 v = quad.corners[3] - quad.corners[0];
    // The tolerance grows with the quad: 100 x 50 pixels allow 0.015 pixels of slant before it no
    // longer counts as upright.
    float tolerance = 1e-4f * (u.Length() + v.Length());
    bool alongX = std::abs(u.y) <= tolerance && std::abs(v.x) <= tolerance;
    bool alongY = std::abs(u.x) <= tolerance && std::abs(v.y) <= tolerance;
    if (sdlTexture == nullptr && _softwareTarget != nullptr) {
        // Our own fill is several times faster than the software renderer's blended rectangle fill, which
        // matters for a dimmed overlay over the whole screen.
        BlendInSoftware(nullptr, quad, tint);
        return;
    }
    if (sdlTexture == nullptr && (alongX || alongY)) {
        // The pixels whose centres lie inside the box, as the software quads choose them: boxes that share an
        // edge then neither overlap (a darker seam where two translucent boxes meet) nor leave a gap.
        const float x0 = std::ceil(minX - 0.5f);
        // From 10.4 to 20.6 gives ceil(9.9) = 10 and ceil(20.1) = 21, so pixels 10 to 20 are
        // filled, and a neighbour starting at 20.6 begins at 21.
        const float x1 = std::ceil(maxX - 0.5f);
        const float top = std::ceil(height - maxY - 0.5f);
        const float bottom = std::ceil(height - minY - 0.5f);
        // A sliver may hold no pixel centre: 10.6 to 11.4 gives 11 on both sides.
        if (x1 <= x0 || bottom <= top) {
            return;
        }
        const SDL_FRect box{x0, top, x1 - x0, bottom - top};
        SDL_SetRenderDrawColor(_renderer, tint.r, tint.g, tint.b, tint.a);
        SDL_RenderFillRectF(_renderer, &box);
        return;
    }
    // Rectangles, turned or not, go through the rectangle copy: it is the fast path of every renderer, and
    // the software renderer's own detection of rectangles in triangle lists mishandles quarter turns.
    bool rectangle = std::abs(u.x * v.x + u.y * v.y) <= tolerance * (u.Length() + v.Length());
    // Sides at right angles have a dot product near 0. Skewed pictures fail this and are drawn as
    // triangles below.
    if (sdlTexture != nullptr && rectangle) {
        SDL_SetTextureColorMod(sdlTexture, tint.r, tint.g, tint.b);
        SDL_SetTextureAlphaMod(sdlTexture, tint.a);
        if (alongX) {
            const SDL_FRect box{minX, height - maxY, maxX - minX, maxY - minY};
            // The box itself has positive sides, so a negative scale has to be expressed as a
            // flip.
            int flip = (u.x < 0 ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE) | (v.y < 0 ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
            SDL_RenderCopyExF(_renderer, sdlTexture, nullptr, &box, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
            return;
        }
        // SDL turns the unturned destination clockwise on its y-down screen about its centre; a mirrored
        // picture (v clockwise from u) is flipped top to bottom first.
        float w = u.Length();
        float h = v.Length();
        float cx = (quad.corners[0].x + quad.corners[2].x) / 2;
        float cy = height - (quad.corners[0].y + quad.corners[2].y) / 2;
        const SDL_FRect unturned{cx - w / 2, cy - h / 2, w, h};
        // The sign turns y-up counterclockwise into SDL's clockwise: u = (0, 100) is at 90 degrees
        // and gives -90.
        double angle = -std::atan2(u.y, u.x) * Rad2Deg;
        // With u = (0, 100), v = (-50, 0) gives 5000, a plain turn, while v = (50, 0) gives -5000,
        // a mirrored one. The angle already fixes u, so flipping v is enough.
        bool mirrored = u.x * v.y - u.y * v.x < 0;
        SDL_RenderCopyExF(_renderer, sdlTexture, nullptr, &unturned, angle, nullptr,
                          mirrored ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
        return;
    }
    if (sdlTexture != nullptr) {
        // The tint travels in the vertices here; a colour left on the texture by an earlier copy
        // would be multiplied in as well.
        SDL_SetTextureColorMod(sdlTexture, 255, 255, 255);
        SDL_SetTextureAlphaMod(sdlTexture, 255);
    }
    static constexpr float kU[4] = {0, 1, 1, 0};
    // Texture rows run downwards, so the two bottom corners take 1 and the two top corners 0.
    static constexpr float kV[4] = {1, 1, 0, 0};
    SDL_Vertex vertices[4];
    for (int i = 0; i < 4; ++i) {
        vertices[i].position = {quad.corners[i].x, height - quad.corners[i].y};
        vertices[i].color = tint;
        vertices[i].tex_coord = {kU[i], kV[i]};
    }
    static constexpr int kIndices[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(_renderer, sdlTexture, vertices, 4, kIndices, 6);
}

void RenderContext::BlendInSoftware(const Texture* texture, const ScreenQuad& quad, SDL_Color tint)
{
    // Whatever SDL has drawn so far must be in the surface before it is written to directly.
    SDL_RenderFlush(_renderer);
    PixelQuad target;
    for (int i = 0; i < 4; ++i) {
        target.x[i] = quad.corners[i].x;
        target.y[i] = static_cast<float>(_height) - quad.corners[i].y;
    }
    // Writing to the surface directly bypasses SDL's clip, so the clip is worked out again here.
    SDL_Rect clip{0, 0, _width, _height};
    if (_clip) {
        clip = ClipRect(*_clip);
    }
    SDL_Rect ink{};
    if (texture != nullptr) {
        ink = {texture->Inked()[0], texture->Inked()[1], texture->Inked()[2], texture->Inked()[3]};
    }
    SDL_LockSurface(_softwareTarget);
    BlendQuad(_softwareTarget, clip, texture != nullptr ? texture->Pixels() : nullptr, target, tint,
              texture != nullptr ? &ink : nullptr);
    SDL_UnlockSurface(_softwareTarget);
}

// Rounds outwards and flips y: on a height of 100, a clip at y = 20.5 that is 10 high runs from
// floor(69.5) = 69 to ceil(79.5) = 80. Negative sizes become 0.
SDL_Rect RenderContext::ClipRect(const PixelRect& clip) const
{
    int x0 = static_cast<int>(std::floor(clip.x));
    int x1 = static_cast<int>(std::ceil(clip.x + clip.width));
    int top = static_cast<int>(std::floor(static_cast<float>(_height) - (clip.y + clip.height)));
    int bottom = static_cast<int>(std::ceil(static_cast<float>(_height) - clip.y));
    return {x0, top, std::max(0, x1 - x0), std::max(0, bottom - top)};
}

void RenderContext::SetClip(const std::optional<PixelRect>& clip)
{
    // Stored among the quads, so that the replay changes the clip at the same point in the order;
    // `_clip` stays as it is until then.
    if (_recording) {
        _recorded.push_back({.clip = true, .clipRect = clip});
        return;
    }
    ApplyClip(clip);
}

void RenderContext::ApplyClip(const std::optional<PixelRect>& clip)
{
    // Remembered for the software path and for Retarget, which both need it later.
    _clip = clip;
    if (!clip) {
        SDL_RenderSetClipRect(_renderer, nullptr);
        return;
    }
    SDL_Rect rect = ClipRect(*clip);
    if (rect.w == 0 || rect.h == 0) {
        // SDL treats an empty clip rectangle as "no clipping"; a one-pixel box far off screen draws nothing.
        rect = {-10, -10, 1, 1};
    }
    SDL_RenderSetClipRect(_renderer, &rect);
}

void RenderContext::ReleaseTextures()
{
    _alive.reset();
    // The stored commands refer to textures that are being given up, so none may be left to
    // replay.
    _recorded.clear();
    _shown.clear();
    _recording = false;
}

bool RenderContext::Command::SameAs(const Command& other) const
{
    if (clip != other.clip) {
        return false;
    }
    if (clip) {
        return clipRect == other.clipRect;
    }
    for (int i = 0; i < 4; ++i) {
        if (quad.corners[i].x != other.quad.corners[i].x || quad.corners[i].y != other.quad.corners[i].y) {
            return false;
        }
    }
    // Compares serials, not pointers: a new texture may get the address of a freed one.
    // Coordinates are compared exactly, so the slightest move counts as a change.
    return textureSerial == other.textureSerial && color == other.color;
}

void RenderContext::BeginRecording()
{
    _recorded.clear();
    _recording = true;
}

bool RenderContext::RecordingDiffers() const
{
    // Also differs when the lengths do, and order matters, since later quads cover earlier ones.
    return !std::equal(_recorded.begin(), _recorded.end(), _shown.begin(), _shown.end(),
                       [](const Command& a, const Command& b) { return a.SameAs(b); });
}

// Keeps the commands, so they can still be compared and replayed, while new draws go straight out.
void RenderContext::StopRecording() { _recording = false; }

void RenderContext::Replay()
{
    _recording = false;
    for (const Command& command : _recorded) {
        if (command.clip) {
            ApplyClip(command.clipRect);
            continue;
        }
        // The bounds are not stored with the command and are worked out again; DrawQuad has
        // already dropped quads with non-finite corners.
        float minX = command.quad.corners[0].x, maxX = minX, minY = command.quad.corners[0].y, maxY = minY;
        for (const ScreenPoint& p : command.quad.corners) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        Draw(command.texture, command.quad, command.color, minX, maxX, minY, maxY);
    }
    // The replayed frame becomes the one that the next recording is compared with.
    _shown.swap(_recorded);
    _recorded.clear();
}

// Leaves `_shown` alone, so the next comparison is still with the last replayed frame.
void RenderContext::DropRecording()
{
    _recording = false;
    _recorded.clear();
}

} // namespace Engine::Render
