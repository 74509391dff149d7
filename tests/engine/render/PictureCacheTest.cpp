#include "RenderTestScene.hpp"

#include "engine/render/PictureCache.hpp"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <string>

using namespace Engine;
using namespace Engine::Render;

namespace {

TEST(PictureCache, RasterWidthsCoverTheDrawnWidthWithinAFewPercent)
{
    int previous = 0;
    for (float width = 0.5f; width < 5000; width *= 1.013f) {
        int raster = PictureCache::RasterWidth(width);
        EXPECT_GE(raster, previous);
        previous = raster;
        if (width <= 4096) {
            EXPECT_GE(static_cast<float>(raster), std::min(width, 4096.0f) - 1e-3f);
            EXPECT_LE(static_cast<float>(raster), std::max(width * 1.0625f + 1.0f, 1.0f)) << width;
        }
    }
    EXPECT_EQ(PictureCache::RasterWidth(0), 1);
    EXPECT_EQ(PictureCache::RasterWidth(96), 96);
    EXPECT_EQ(PictureCache::RasterWidth(1e9f), 4096);
}

TEST(PictureCache, NativeSizesComeFromTheDocumentOrTheImageAndMissingOnesAreNone)
{
    RenderTest::Scene scene;
    scene.WriteText("ui/wide.svg", RenderTest::HalvesSvg("#ff0000", "#00ff00", 240, 60));
    scene.WritePng("ui/dot", FrameImage(7, 3, {1, 2, 3, 255}));
    scene.WriteText("ui/broken.svg", "this is not a picture");
    scene.WriteText("ui/broken.png", "neither is this");
    scene.WriteText("ui/sizeless.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect fill=\"red\"/></svg>");
    scene.Start();
    PictureCache& cache = scene.Window().Pictures();
    EXPECT_EQ(cache.NativeSize("wide"), (Vector2{240, 60}));
    EXPECT_EQ(cache.NativeSize("ui/dot"), (Vector2{7, 3}));
    EXPECT_FALSE(cache.NativeSize("missing").has_value());
    EXPECT_FALSE(cache.NativeSize("broken").has_value());
    EXPECT_FALSE(cache.NativeSize("ui/broken").has_value());
    EXPECT_FALSE(cache.NativeSize("sizeless").has_value());
    EXPECT_EQ(PictureNativeSize(scene.Runtime(), "dot"), (Vector2{7, 3}));

    Runtime windowless(RuntimeSettings{{scene.Assets()}, {}, {}});
    EXPECT_EQ(PictureNativeSize(windowless, "wide"), (Vector2{240, 60}));
    EXPECT_FALSE(PictureNativeSize(windowless, "missing").has_value());
}

struct DeclaredCase {
    const char* label;
    std::string root;
    bool declared;  // the size is read from the root, without rasterising
};

// The size read from the root element must be the size SDL_image gives the document; a size that needs
// units or fractions is left to the rasteriser.
TEST(PictureCache, DeclaredSvgSizesAgreeWithTheRasteriser)
{
    const std::string ns = "xmlns=\"http://www.w3.org/2000/svg\"";
    const DeclaredCase cases[] = {
        {"whole pixels with a viewBox", "<svg " + ns + " width=\"920\" height=\"1400\" viewBox=\"0 0 920 1400\">", true},
        {"px units, single quotes, spaces", "<svg " + ns + " width='64px' height = '32 px'>", true},
        {"a viewBox of another scale", "<svg " + ns + " width=\"100\" height=\"50\" viewBox=\"0 0 10 5\">", true},
        {"height first, a whole decimal", "<svg " + ns + " height=\"30.0\" width=\"40\">", true},
        {"a prolog and a comment first", "<?xml version=\"1.0\"?><!-- w --><svg " + ns + " width=\"12\" height=\"7\">", true},
        {"stroke-width is not the width", "<svg " + ns + " stroke-width=\"3\" width=\"20\" height=\"10\">", true},
        {"a fraction", "<svg " + ns + " width=\"63.5\" height=\"20\">", false},
        {"millimetres", "<svg " + ns + " width=\"10mm\" height=\"10mm\">", false},
        {"a percentage", "<svg " + ns + " width=\"100%\" height=\"40\">", false},
        {"a viewBox only", "<svg " + ns + " viewBox=\"0 0 30 20\">", false},
        {"no height", "<svg " + ns + " width=\"30\">", false},
    };
    for (const DeclaredCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string document = c.root + "<rect width=\"10\" height=\"10\" fill=\"#ff0000\"/></svg>";
        const auto declared = PictureCache::DeclaredSvgSize(document);
        ASSERT_EQ(declared.has_value(), c.declared);
        if (!declared) {
            continue;
        }
        SDL_RWops* source = SDL_RWFromConstMem(document.data(), static_cast<int>(document.size()));
        SDL_Surface* rasterised = IMG_LoadSVG_RW(source);
        SDL_RWclose(source);
        ASSERT_NE(rasterised, nullptr);
        EXPECT_EQ(declared->first, rasterised->w);
        EXPECT_EQ(declared->second, rasterised->h);
        SDL_FreeSurface(rasterised);
    }
}

} // namespace
