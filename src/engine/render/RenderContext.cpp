#include "engine/render/RenderContext.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace Engine::Render {

namespace {

Uint8 Channel(float value) { return static_cast<Uint8>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); }

} // namespace

ScreenQuad ScreenQuad::Of(const Affine2& toScreen, float x0, float y0, float x1, float y1)
{
    auto at = [&](float x, float y) {
        Vector2 p = toScreen.Apply({x, y});
        return ScreenPoint{p.x, p.y};
    };
    return {{at(x0, y0), at(x1, y0), at(x1, y1), at(x0, y1)}};
}

RenderContext::RenderContext(SDL_Renderer* renderer, PictureCache& pictures, Fonts& fonts, RenderStats& stats)
    : _renderer(renderer), _pictures(pictures), _fonts(fonts), _stats(stats), _alive(std::make_shared<int>(0))
{
}

RenderContext::~RenderContext() = default;

void RenderContext::SetOutputSize(int width, int height)
{
    _width = width;
    _height = height;
}

TexturePtr RenderContext::CreateTexture(SDL_Surface* surface)
{
    if (surface == nullptr || _renderer == nullptr || !_alive) {
        return nullptr;
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(_renderer, surface);
    if (texture == nullptr) {
        return nullptr;
    }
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
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    const auto height = static_cast<float>(_height);
    if (maxX <= 0 || maxY <= 0 || minX >= static_cast<float>(_width) || minY >= height) {
        return;
    }
    SDL_Texture* sdlTexture = texture != nullptr ? texture->Get() : nullptr;
    if (texture != nullptr && sdlTexture == nullptr) {
        return;
    }
    const SDL_Color tint{Channel(color.r), Channel(color.g), Channel(color.b), Channel(color.a)};
    ++_stats.quadsDrawn;

    // Picture axes on the screen (y up): u towards the picture's right edge, v towards its top edge.
    Vector2 u = quad.corners[1] - quad.corners[0];
    Vector2 v = quad.corners[3] - quad.corners[0];
    float tolerance = 1e-4f * (u.Length() + v.Length());
    bool alongX = std::abs(u.y) <= tolerance && std::abs(v.x) <= tolerance;
    bool alongY = std::abs(u.x) <= tolerance && std::abs(v.y) <= tolerance;
    if (alongX || alongY) {
        // Axis-aligned quads go through the rectangle copy: it is the fast path of every renderer, and the
        // software renderer's own detection of such quads in triangle lists mishandles quarter turns.
        const SDL_FRect box{minX, height - maxY, maxX - minX, maxY - minY};
        if (sdlTexture == nullptr) {
            SDL_SetRenderDrawColor(_renderer, tint.r, tint.g, tint.b, tint.a);
            SDL_RenderFillRectF(_renderer, &box);
            return;
        }
        SDL_SetTextureColorMod(sdlTexture, tint.r, tint.g, tint.b);
        SDL_SetTextureAlphaMod(sdlTexture, tint.a);
        int flip = SDL_FLIP_NONE;
        if (alongX) {
            if (u.x < 0) {
                flip |= SDL_FLIP_HORIZONTAL;
            }
            if (v.y < 0) {
                flip |= SDL_FLIP_VERTICAL;
            }
            SDL_RenderCopyExF(_renderer, sdlTexture, nullptr, &box, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
            return;
        }
        // A quarter turn: the unrotated destination has the picture's width along x, centred on the box.
        float w = u.Length();
        float h = v.Length();
        const SDL_FRect unrotated{box.x + (box.w - w) / 2, box.y + (box.h - h) / 2, w, h};
        // Turning counter-clockwise on a y-up screen by +90 degrees puts u on +y and the picture's top on -x.
        double angle = u.y > 0 ? -90.0 : 90.0;
        bool topWhereTurned = u.y > 0 ? v.x < 0 : v.x > 0;
        if (!topWhereTurned) {
            flip |= SDL_FLIP_VERTICAL;
        }
        SDL_RenderCopyExF(_renderer, sdlTexture, nullptr, &unrotated, angle, nullptr, static_cast<SDL_RendererFlip>(flip));
        return;
    }
    float dot = u.x * v.x + u.y * v.y;
    if (sdlTexture != nullptr && std::abs(dot) <= tolerance * (u.Length() + v.Length())) {
        // A turned rectangle (no shear): the rectangle copy turns it as a whole.
        float w = u.Length();
        float h = v.Length();
        float cx = (quad.corners[0].x + quad.corners[2].x) / 2;
        float cy = height - (quad.corners[0].y + quad.corners[2].y) / 2;
        const SDL_FRect unrotated{cx - w / 2, cy - h / 2, w, h};
        double angle = -std::atan2(u.y, u.x) * 180.0 / 3.14159265358979323846;
        bool mirrored = u.x * v.y - u.y * v.x < 0;
        SDL_SetTextureColorMod(sdlTexture, tint.r, tint.g, tint.b);
        SDL_SetTextureAlphaMod(sdlTexture, tint.a);
        SDL_RenderCopyExF(_renderer, sdlTexture, nullptr, &unrotated, angle, nullptr,
                          mirrored ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
        return;
    }
    if (sdlTexture != nullptr) {
        SDL_SetTextureColorMod(sdlTexture, 255, 255, 255);
        SDL_SetTextureAlphaMod(sdlTexture, 255);
    }
    static constexpr float kU[4] = {0, 1, 1, 0};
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

void RenderContext::SetClip(const std::optional<PixelRect>& clip)
{
    if (!clip) {
        SDL_RenderSetClipRect(_renderer, nullptr);
        return;
    }
    int x0 = static_cast<int>(std::floor(clip->x));
    int x1 = static_cast<int>(std::ceil(clip->x + clip->width));
    int top = static_cast<int>(std::floor(static_cast<float>(_height) - (clip->y + clip->height)));
    int bottom = static_cast<int>(std::ceil(static_cast<float>(_height) - clip->y));
    SDL_Rect rect{x0, top, std::max(0, x1 - x0), std::max(0, bottom - top)};
    if (rect.w == 0 || rect.h == 0) {
        // SDL treats an empty clip rectangle as "no clipping"; a one-pixel box far off screen draws nothing.
        rect = {-10, -10, 1, 1};
    }
    SDL_RenderSetClipRect(_renderer, &rect);
}

void RenderContext::ReleaseTextures() { _alive.reset(); }

} // namespace Engine::Render
