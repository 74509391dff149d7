#include "engine/render/SoftwareQuad.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Engine::Render {

namespace {

// a * b / 255, rounded, for a and b in 0..255.
inline std::uint32_t Mul255(std::uint32_t a, std::uint32_t b)
{
    std::uint32_t x = a * b + 128;
    return (x + (x >> 8)) >> 8;
}

// Narrows [lo, hi) to the steps i for which low <= v + i * dv < high.
void Limit(double v, double dv, double low, double high, double& lo, double& hi)
{
    if (dv == 0) {
        if (v < low || v >= high) {
            hi = lo;
        }
        return;
    }
    double a = (low - v) / dv;
    double b = (high - v) / dv;
    if (dv < 0) {
        std::swap(a, b);
    }
    lo = std::max(lo, a);
    hi = std::min(hi, b);
}

struct Span {
    const SDL_Surface* picture;
    int width;
    int height;
    SDL_Color tint;
    std::int64_t s;
    std::int64_t t;
    std::int64_t stepS;
    std::int64_t stepT;
    std::uint32_t* out;
    int count;
};

// Source-over blending of one straight-alpha pixel, two colour channels at a time. `alpha` is in 1..254.
inline std::uint32_t Blend(std::uint32_t src, std::uint32_t alpha, std::uint32_t dst)
{
    const std::uint32_t keep = 255 - alpha;
    std::uint32_t rb = (src & 0x00FF00FFu) * alpha + (dst & 0x00FF00FFu) * keep + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    std::uint32_t g = ((src >> 8) & 0xFFu) * alpha + ((dst >> 8) & 0xFFu) * keep + 0x80u;
    g = ((g + (g >> 8)) >> 8) & 0xFFu;
    std::uint32_t a = alpha + Mul255(dst >> 24, keep);
    return (a << 24) | rb | (g << 8);
}

// One colour over a run of pixels (a fill, a dimmed overlay): the same arithmetic as Blend with the
// source's share worked out once, so that the loop is a multiply and an add per channel pair.
void FillSpan(std::uint32_t* out, int count, SDL_Color colour)
{
    const std::uint32_t alpha = colour.a;
    const std::uint32_t rgb = (std::uint32_t{colour.r} << 16) | (std::uint32_t{colour.g} << 8) | colour.b;
    if (alpha == 255) {
        std::fill(out, out + count, 0xFF000000u | rgb);
        return;
    }
    const std::uint32_t keep = 255 - alpha;
    const std::uint32_t srcRB = (rgb & 0x00FF00FFu) * alpha + 0x00800080u;
    const std::uint32_t srcG = ((rgb >> 8) & 0xFFu) * alpha + 0x80u;
    for (int i = 0; i < count; ++i) {
        const std::uint32_t dst = out[i];
        std::uint32_t rb = (dst & 0x00FF00FFu) * keep + srcRB;
        rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
        std::uint32_t g = ((dst >> 8) & 0xFFu) * keep + srcG;
        g = ((g + (g >> 8)) >> 8) & 0xFFu;
        std::uint32_t a = alpha + Mul255(dst >> 24, keep);
        out[i] = (a << 24) | rb | (g << 8);
    }
}

// A picture over a run of pixels, sampled nearest-texel along (s, t). `OneRow`: the run reads one row of the
// picture (a picture that is not turned), which is then looked up once.
template <bool Tinted, bool OneRow>
void BlendSpan(const Span& span)
{
    // Everything the loop reads lives in locals: the stores through `out` may alias ints as far as the
    // compiler knows, which would otherwise reload each of them for every pixel.
    const auto* const pixels = static_cast<const std::uint8_t*>(span.picture->pixels);
    const std::ptrdiff_t pitch = span.picture->pitch;
    const int maxX = span.width - 1;
    const int maxY = span.height - 1;
    const std::uint32_t tr = span.tint.r, tg = span.tint.g, tb = span.tint.b, ta = span.tint.a;
    const std::int64_t stepS = span.stepS;
    const std::int64_t stepT = span.stepT;
    std::int64_t s = span.s;
    std::int64_t t = span.t;
    std::uint32_t* const out = span.out;
    const int count = span.count;
    const auto* const fixedRow =
        reinterpret_cast<const std::uint32_t*>(pixels + std::clamp(static_cast<int>(t >> 16), 0, maxY) * pitch);
    for (int i = 0; i < count; ++i, s += stepS, t += stepT) {
        const int tx = std::clamp(static_cast<int>(s >> 16), 0, maxX);
        const std::uint32_t* row = fixedRow;
        if constexpr (!OneRow) {
            row = reinterpret_cast<const std::uint32_t*>(pixels + std::clamp(static_cast<int>(t >> 16), 0, maxY) * pitch);
        }
        std::uint32_t src = row[tx];
        std::uint32_t alpha = src >> 24;
        if constexpr (Tinted) {
            alpha = Mul255(alpha, ta);
            src = (Mul255((src >> 16) & 0xFF, tr) << 16) | (Mul255((src >> 8) & 0xFF, tg) << 8) | Mul255(src & 0xFF, tb);
        }
        if (alpha == 0) {
            continue;  // pictures are mostly transparent around their shapes: leave those pixels untouched
        }
        // Opaque texels (most of a background, the inside of every shape) replace what is there.
        out[i] = alpha == 255 ? (0xFF000000u | (src & 0x00FFFFFFu)) : Blend(src, alpha, out[i]);
    }
}

} // namespace

void BlendQuad(SDL_Surface* target, const SDL_Rect& clip, const SDL_Surface* picture, const PixelQuad& q, SDL_Color tint,
               const SDL_Rect* inked)
{
    if (tint.a == 0 || target == nullptr) {
        return;
    }
    const int width = picture != nullptr ? picture->w : 1;
    const int height = picture != nullptr ? picture->h : 1;
    if (width <= 0 || height <= 0) {
        return;
    }
    const SDL_Rect ink = inked != nullptr ? *inked : SDL_Rect{0, 0, width, height};
    if (ink.w <= 0 || ink.h <= 0) {
        return;
    }
    // The picture's top-left texel corner sits on corner 3; its rows run towards corner 0, its columns
    // towards corner 2.
    const double ox = q.x[3];
    const double oy = q.y[3];
    const double ax = (q.x[2] - q.x[3]) / width;
    const double ay = (q.y[2] - q.y[3]) / width;
    const double bx = (q.x[0] - q.x[3]) / height;
    const double by = (q.y[0] - q.y[3]) / height;
    const double det = ax * by - bx * ay;
    if (std::abs(det) < 1e-12) {
        return;
    }
    const double dsdx = by / det;
    const double dtdx = -ay / det;
    const double dsdy = -bx / det;
    const double dtdy = ax / det;

    float minX = q.x[0], maxX = q.x[0], minY = q.y[0], maxY = q.y[0];
    for (int i = 1; i < 4; ++i) {
        minX = std::min(minX, q.x[i]);
        maxX = std::max(maxX, q.x[i]);
        minY = std::min(minY, q.y[i]);
        maxY = std::max(maxY, q.y[i]);
    }
    // Bounded before the conversion to int: a quad may reach far beyond the target.
    auto bounded = [](float v) { return static_cast<int>(std::clamp(v, -1e7f, 1e7f)); };
    const int x0 = std::max({clip.x, 0, bounded(std::floor(minX))});
    const int x1 = std::min({clip.x + clip.w, target->w, bounded(std::ceil(maxX))});
    const int y0 = std::max({clip.y, 0, bounded(std::floor(minY))});
    const int y1 = std::min({clip.y + clip.h, target->h, bounded(std::ceil(maxY))});
    if (x0 >= x1 || y0 >= y1) {
        return;
    }
    Span span{};
    span.picture = picture;
    span.width = width;
    span.height = height;
    span.tint = tint;
    constexpr double kFixed = 65536.0;
    span.stepS = static_cast<std::int64_t>(std::llround(dsdx * kFixed));
    span.stepT = static_cast<std::int64_t>(std::llround(dtdx * kFixed));
    const bool tinted = tint.r != 255 || tint.g != 255 || tint.b != 255 || tint.a != 255;
    for (int y = y0; y < y1; ++y) {
        const double py = y + 0.5 - oy;
        const double px = x0 + 0.5 - ox;
        const double s = dsdx * px + dsdy * py;
        const double t = dtdx * px + dtdy * py;
        double lo = 0;
        double hi = x1 - x0;
        Limit(s, dsdx, ink.x, ink.x + ink.w, lo, hi);
        Limit(t, dtdx, ink.y, ink.y + ink.h, lo, hi);
        const int first = static_cast<int>(std::ceil(lo));
        const int last = static_cast<int>(std::ceil(hi));  // exclusive
        if (first >= last) {
            continue;
        }
        span.s = static_cast<std::int64_t>(std::llround((s + first * dsdx) * kFixed));
        span.t = static_cast<std::int64_t>(std::llround((t + first * dtdx) * kFixed));
        span.out = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(target->pixels) +
                                                    static_cast<std::ptrdiff_t>(y) * target->pitch) + x0 + first;
        span.count = last - first;
        if (picture == nullptr) {
            FillSpan(span.out, span.count, tint);
        } else if (span.stepT == 0) {
            tinted ? BlendSpan<true, true>(span) : BlendSpan<false, true>(span);
        } else {
            tinted ? BlendSpan<true, false>(span) : BlendSpan<false, false>(span);
        }
    }
}

SDL_Rect InkedRect(const SDL_Surface* picture)
{
    auto row = [picture](int y) {
        return reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(picture->pixels) +
                                                      static_cast<std::ptrdiff_t>(y) * picture->pitch);
    };
    auto inked = [](std::uint32_t texel) { return (texel >> 24) != 0; };
    auto rowInked = [&](int y) {
        const std::uint32_t* texels = row(y);
        return std::any_of(texels, texels + picture->w, inked);
    };
    // From the edges inwards, so that an opaque picture (a background) is settled after a row and a column.
    int y0 = 0;
    while (y0 < picture->h && !rowInked(y0)) {
        ++y0;
    }
    if (y0 == picture->h) {
        return SDL_Rect{0, 0, 0, 0};
    }
    int y1 = picture->h;
    while (!rowInked(y1 - 1)) {
        --y1;
    }
    int x0 = picture->w;
    int x1 = 0;
    for (int y = y0; y < y1; ++y) {
        const std::uint32_t* texels = row(y);
        for (int x = 0; x < x0; ++x) {
            if (inked(texels[x])) {
                x0 = x;
                break;
            }
        }
        for (int x = picture->w; x > x1; --x) {
            if (inked(texels[x - 1])) {
                x1 = x;
                break;
            }
        }
    }
    return SDL_Rect{x0, y0, x1 - x0, y1 - y0};
}

} // namespace Engine::Render
