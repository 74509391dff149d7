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

} // namespace
