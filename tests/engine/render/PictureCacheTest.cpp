#include "RenderTestScene.hpp"

#include "engine/render/PictureCache.hpp"

#include <gtest/gtest.h>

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

TEST(PictureCache, AnSvgsSizeIsTheOneItsDocumentDeclaresHoweverItIsWritten)
{
    struct Case {
        const char* name;
        const char* root;  // the document's root element
        std::optional<Vector2> size;
    };
    const char* body = "<rect x=\"1\" y=\"1\" width=\"3\" height=\"2\" stroke-width=\"9\" fill=\"#ff0000\"/></svg>";
    const std::vector<Case> cases = {
        {"plain", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" height=\"150\">", Vector2{120, 150}},
        {"pixels", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64px\" height=\"24px\">", Vector2{64, 24}},
        {"spaced", "<svg\n  xmlns=\"http://www.w3.org/2000/svg\"\n  height = '40'\n  width = '30' viewBox=\"0 0 3 4\">",
         Vector2{30, 40}},
        {"viewbox", "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 30 20\">", Vector2{30, 20}},
        {"fraction", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10.6\" height=\"20.2\">", Vector2{11, 21}},  // the decoder rounds up
        {"thinline", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"3\">", Vector2{400, 3}},
        {"strokewidth", "<svg xmlns=\"http://www.w3.org/2000/svg\" stroke-width=\"7\" width=\"50\" height=\"5\">",
         Vector2{50, 5}},
    };
    RenderTest::Scene scene;
    for (const Case& c : cases) {
        scene.WriteText(std::string("ui/") + c.name + ".svg", std::string(c.root) + body);
    }
    scene.Start();
    PictureCache& cache = scene.Window().Pictures();
    for (const Case& c : cases) {
        EXPECT_EQ(cache.NativeSize(c.name), c.size) << c.name;
        if (c.size) {
            EXPECT_EQ(PictureCache::ReadNativeSize(scene.Assets() / "ui" / (std::string(c.name) + ".svg")), c.size) << c.name;
        }
    }
}

} // namespace
