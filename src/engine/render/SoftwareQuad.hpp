#pragma once

#include <SDL.h>

namespace Engine::Render {

/// A quad in target pixels (y down): corners in the order bottom-left, bottom-right, top-right, top-left of
/// the picture drawn on it.
struct PixelQuad {
    float x[4];
    float y[4];
};

/// Blends a picture (ARGB8888, straight alpha; nullptr: white) stretched over any quad into an ARGB8888
/// target, modulated by `tint`, limited to `clip`. Nearest-texel sampling. This is the drawing of turned,
/// scaled and mirrored pictures when a frame is drawn in software: SDL's own software paths for them
/// allocate per draw or blend pixel by pixel through a generic routine, several times slower.
/// `inked` (optional) is the part of the picture with any opacity (see InkedRect): nothing outside it is visited.
void BlendQuad(SDL_Surface* target, const SDL_Rect& clip, const SDL_Surface* picture, const PixelQuad& quad, SDL_Color tint,
               const SDL_Rect* inked = nullptr);

/// The smallest rectangle of an ARGB8888 picture holding every texel that is not fully transparent (empty for
/// a fully transparent picture).
SDL_Rect InkedRect(const SDL_Surface* picture);

} // namespace Engine::Render
