/*
 * Tests the software drawing of quads and the search for a picture's visible part against slow but
 * simple references. For blending, a quad is drawn over a patterned target and the result is
 * compared pixel by pixel with a calculation in floating point. For InkedRect, hand-made shapes
 * have known rectangles and random pictures are compared with a full scan. The helpers for
 * packing, building and reading pixels assume 32-bit ARGB surfaces throughout.
 */
#include "engine/render/SoftwareQuad.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using namespace Engine::Render;

namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// The channels must lie within 0 to 255, since a larger one would spill into its neighbour:
// Argb(255, 1, 2, 3) is 0xFF010203.
std::uint32_t Argb(int a, int r, int g, int b)
{
    return (static_cast<std::uint32_t>(a) << 24) | (static_cast<std::uint32_t>(r) << 16) |
           (static_cast<std::uint32_t>(g) << 8) | static_cast<std::uint32_t>(b);
}

// The shift picks the channel: 24 is alpha, 16 red, 8 green and 0 blue.
int Channel(std::uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }

/// An ARGB8888 surface whose pixel (x, y) is `at(x, y)`.
template <class At>
SurfacePtr Surface(int width, int height, At at)
{
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888));
    for (int y = 0; y < height; ++y) {
        // The pitch is the length of a row in bytes and may exceed width * 4, so rows are found by
        // byte address before the cast to pixels.
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < width; ++x) {
            row[x] = at(x, y);
        }
    }
    return surface;
}

std::uint32_t PixelAt(const SDL_Surface& surface, int x, int y)
{
    return reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(surface.pixels) + y * surface.pitch)[x];
}

/// Straight-alpha source-over in real numbers, rounded: the reference the integer blending must meet.
std::uint32_t ReferenceOver(std::uint32_t src, SDL_Color tint, std::uint32_t dst)
{
    // The picture's and the tint's opacity multiply: an opaque texel with tint alpha 77 covers 77
    // / 255, about 0.302.
    const double alpha = Channel(src, 24) / 255.0 * tint.a / 255.0;
    const double tints[3] = {tint.r / 255.0, tint.g / 255.0, tint.b / 255.0};
    int out[3];
    for (int c = 0; c < 3; ++c) {
        // Gives 16, 8 and 0 for red, green and blue.
        const int shift = 16 - 8 * c;
        const double s = Channel(src, shift) * tints[c];
        // The result is not divided by its own alpha, as in SDL's usual blend mode. With alpha
        // 0.302, a source of 200 over 100 gives 60.4 + 69.8, rounded to 130.
        out[c] = static_cast<int>(std::lround(s * alpha + Channel(dst, shift) * (1 - alpha)));
    }
    // Alpha blends as if the source channel were 255: 0.302 over a target alpha of 128 gives 77 +
    // 89.3, rounded to 166.
    const int a = static_cast<int>(std::lround(255 * alpha + Channel(dst, 24) * (1 - alpha)));
    return Argb(a, out[0], out[1], out[2]);
}

struct BlendCase {
    std::string label;
    bool picture;      // false: a fill of the tint's colour
    int pictureAlpha;  // of every texel of the picture
    SDL_Color tint;
};

void PrintTo(const BlendCase& c, std::ostream* out) { *out << c.label; }

class BlendQuadTest : public ::testing::TestWithParam<BlendCase> {};

// The whole target is covered, 1:1 and axis-aligned (the background and overlay case) and shrunk a little
// (a raster a few per cent larger than drawn), over a target with a colour ramp and partly transparent
// pixels: every pixel must match the reference within one step.
TEST_P(BlendQuadTest, EveryCoveredPixelMatchesSourceOverWithinOneStep)
{
    const BlendCase& c = GetParam();
    constexpr int kSize = 40;
    for (int pictureSize : {kSize, kSize + 3}) {
        SCOPED_TRACE("picture " + std::to_string(pictureSize) + " px over " + std::to_string(kSize) + " px");
        // With x and y up to 39, the ramps stay in range: alpha runs from 128 to 245, red from 0
        // to 234 and green from 255 down to 21.
        SurfacePtr target = Surface(kSize, kSize, [](int x, int y) { return Argb(128 + 3 * y, 6 * x, 255 - 6 * y, 90); });
        // The same pattern again, because BlendQuad changes the target and the reference needs the
        // pixels from before.
        SurfacePtr before = Surface(kSize, kSize, [](int x, int y) { return Argb(128 + 3 * y, 6 * x, 255 - 6 * y, 90); });
        SurfacePtr picture = Surface(pictureSize, pictureSize, [&](int x, int y) {
            return Argb(c.pictureAlpha, (x * 7) & 0xFF, (y * 5) & 0xFF, 200);
        });
        const float side = static_cast<float>(kSize);
        // Four x values, then four y values. As y grows downwards, the corners run from lower left
        // over lower right and upper right to upper left, which shows the picture upright.
        const PixelQuad quad{{0, side, side, 0}, {side, side, 0, 0}};
        BlendQuad(target.get(), SDL_Rect{0, 0, kSize, kSize}, c.picture ? picture.get() : nullptr, quad, c.tint);
        int wrong = 0;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                // Nearest texel of the pixel's centre.
                const int tx = static_cast<int>((x + 0.5) * pictureSize / kSize);
                // Half a pixel is added to sample at the centre. With 43 texels over 40 pixels,
                // pixel 39 gives 39.5 * 43 / 40 = 42.5 and so texel 42, the last one.
                const int ty = static_cast<int>((y + 0.5) * pictureSize / kSize);
                // A fill has no texels; opaque white makes the reference return the tint's own
                // colour and alpha.
                const std::uint32_t src = c.picture ? PixelAt(*picture, tx, ty) : 0xFFFFFFFFu;
                const std::uint32_t expected = ReferenceOver(src, c.tint, PixelAt(*before, x, y));
                const std::uint32_t actual = PixelAt(*target, x, y);
                for (int shift : {24, 16, 8, 0}) {
                    if (std::abs(Channel(actual, shift) - Channel(expected, shift)) > 1) {
                        // A pixel counts once however many channels are off, and the sum is
                        // checked after the loops, so a broken blend gives one message instead of
                        // up to 1600.
                        ++wrong;
                        break;
                    }
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// The cases cover both ends of opacity and values between. Alpha 0 must leave the target as it
// was, and the dimming fill of 153 covers exactly 0.6. The labels become test names, so they
// consist of letters alone.
INSTANTIATE_TEST_SUITE_P(
    Blending, BlendQuadTest,
    ::testing::Values(BlendCase{"OpaquePicture", true, 255, {255, 255, 255, 255}},
                      BlendCase{"TranslucentPicture", true, 100, {255, 255, 255, 255}},
                      BlendCase{"TintedOpaquePicture", true, 255, {200, 128, 60, 255}},
                      BlendCase{"FadedOpaquePicture", true, 255, {255, 255, 255, 77}},
                      BlendCase{"TransparentPicture", true, 0, {255, 255, 255, 255}},
                      BlendCase{"OpaqueFill", false, 255, {30, 60, 90, 255}},
                      BlendCase{"DimmingFill", false, 255, {0, 0, 0, 153}},
                      BlendCase{"ColouredTranslucentFill", false, 255, {250, 120, 10, 40}}),
    [](const auto& param) { return param.param.label; });

/// Every texel with any opacity, by looking at all of them: the reference for InkedRect.
SDL_Rect ReferenceInk(const SDL_Surface& picture)
{
    // Starts as an inside-out box that the first inked texel turns the right way round. x1 and y1
    // lie one past the last ink, so a single texel at (3, 5) gives 3 to 4 and a width of 1.
    // Without ink x1 stays 0 and the empty rectangle is returned.
    int x0 = picture.w, y0 = picture.h, x1 = 0, y1 = 0;
    for (int y = 0; y < picture.h; ++y) {
        for (int x = 0; x < picture.w; ++x) {
            if (Channel(PixelAt(picture, x, y), 24) != 0) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x + 1);
                y1 = std::max(y1, y + 1);
            }
        }
    }
    return x1 > x0 ? SDL_Rect{x0, y0, x1 - x0, y1 - y0} : SDL_Rect{0, 0, 0, 0};
}

void ExpectRect(const SDL_Rect& actual, const SDL_Rect& expected)
{
    // SDL_Rect has no comparison operator in C++, and single fields also show which side is wrong.
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.w, expected.w);
    EXPECT_EQ(actual.h, expected.h);
}

TEST(InkedRect, ShapesOfInkGiveTheirBoundingRectangle)
{
    struct Shape {
        const char* label;
        bool (*inked)(int x, int y);
        SDL_Rect expected;
    };
    // The expected values follow from the 17 x 11 picture. On the diagonal y runs from 0 to 10 and
    // x from 4 to 14, so the box is 11 wide and 11 high.
    const Shape shapes[] = {
        {"nothing", [](int, int) { return false; }, {0, 0, 0, 0}},
        {"everything", [](int, int) { return true; }, {0, 0, 17, 11}},
        {"one texel", [](int x, int y) { return x == 3 && y == 5; }, {3, 5, 1, 1}},
        {"opposite corners", [](int x, int y) { return (x == 0 && y == 0) || (x == 16 && y == 10); }, {0, 0, 17, 11}},
        {"a column", [](int x, int) { return x == 9; }, {9, 0, 1, 11}},
        {"a row", [](int, int y) { return y == 10; }, {0, 10, 17, 1}},
        {"a diagonal", [](int x, int y) { return x == y + 4; }, {4, 0, 11, 11}},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.label);
        // Ink is black with the faintest alpha of 1, and the rest is white with alpha 0, so a
        // search that looked at colour or ignored faint texels would fail.
        SurfacePtr picture = Surface(17, 11, [&](int x, int y) { return shape.inked(x, y) ? Argb(1, 0, 0, 0) : Argb(0, 255, 255, 255); });
        ExpectRect(InkedRect(picture.get()), shape.expected);
    }
}

TEST(InkedRect, ScatteredInkMatchesAFullScan)
{
    // A fixed seed, so the same 200 pictures come up on each run and a failing round can be
    // repeated.
    std::mt19937 random(11);
    for (int round = 0; round < 200; ++round) {
        const int width = 1 + static_cast<int>(random() % 40);
        const int height = 1 + static_cast<int>(random() % 40);
        // Ink per thousand texels, from 0.1 to 20 percent. Sizes start at 1 x 1, so small and
        // sparse pictures may well have no ink at all.
        const unsigned density = 1 + random() % 200;
        SurfacePtr picture = Surface(width, height, [&](int, int) {
            // The alpha of ink is 1 to 255, never 0, and the colour is the same with or without
            // ink.
            return random() % 1000 < density ? Argb(1 + static_cast<int>(random() % 255), 9, 9, 9) : Argb(0, 9, 9, 9);
        });
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + ", round " + std::to_string(round));
        ExpectRect(InkedRect(picture.get()), ReferenceInk(*picture));
    }
}

} // namespace
