/*
 * Checks how pictures get their size, how finely they are rasterised and which are refused before
 * decoding. Most tests write small SVG and PNG files into a RenderTest::Scene, start it and
 * question the window's picture cache, while others hand a document straight to the parsing
 * functions. SDL_image serves as the reference for sizes: what the engine reads from the text must
 * equal the surface that the rasteriser makes. The window's counters of rasterisations, textures
 * and raster pixels show work that a returned size would not reveal.
 */
#include "RenderTestScene.hpp"

#include "common/ConsoleCapture.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/PictureCache.hpp"
#include "engine/render/PictureFile.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace Engine;
using namespace Engine::Render;

namespace {

TEST(PictureCache, RasterWidthsCoverTheDrawnWidthWithinAFewPercent)
{
    int previous = 0;
    // Steps of 1.3 percent visit about 700 widths from half a pixel to beyond the cap, close
    // enough together to land on both sides of the rounding steps.
    for (float width = 0.5f; width < 5000; width *= 1.013f) {
        int raster = PictureCache::RasterWidth(width);
        // A wider drawing must never get a narrower raster, and this holds above the cap too.
        EXPECT_GE(raster, previous);
        previous = raster;
        // Up to the cap the raster is at least as wide as drawn and at most a sixteenth plus one
        // pixel wider: a width of 100 may get 100 to 107 pixels. Beyond 4096 the raster can no
        // longer cover the drawing, so the bounds do not apply.
        if (width <= 4096) {
            EXPECT_GE(static_cast<float>(raster), std::min(width, 4096.0f) - 1e-3f);
            EXPECT_LE(static_cast<float>(raster), std::max(width * 1.0625f + 1.0f, 1.0f)) << width;
        }
    }
    // The ends of the range: a width of zero still gives one pixel, and a huge one stops at 4096.
    EXPECT_EQ(PictureCache::RasterWidth(0), 1);
    EXPECT_EQ(PictureCache::RasterWidth(96), 96);
    EXPECT_EQ(PictureCache::RasterWidth(1e9f), 4096);
}

TEST(PictureCache, NativeSizesComeFromTheDocumentOrTheImageAndMissingOnesAreNone)
{
    RenderTest::Scene scene;
    scene.WriteText("ui/wide.svg", RenderTest::HalvesSvg("#ff0000", "#00ff00", 240, 60));
    scene.WritePng("ui/dot", FrameImage(7, 3, {1, 2, 3, 255}));
    // "broken" exists both as SVG and as PNG, so falling back from one kind to the other cannot
    // rescue it.
    scene.WriteText("ui/broken.svg", "this is not a picture");
    scene.WriteText("ui/broken.png", "neither is this");
    // A valid document, but its root has neither width, height nor viewBox, and its rectangle has
    // no size either.
    scene.WriteText("ui/sizeless.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect fill=\"red\"/></svg>");
    scene.Start();
    PictureCache& cache = scene.Window().Pictures();
    EXPECT_EQ(cache.NativeSize("wide"), (Vector2{240, 60}));
    // Pictures are found by bare name as well as with their folder, so "ui/dot" and "dot" give the
    // same 7 x 3.
    EXPECT_EQ(cache.NativeSize("ui/dot"), (Vector2{7, 3}));
    EXPECT_FALSE(cache.NativeSize("missing").has_value());
    EXPECT_FALSE(cache.NativeSize("broken").has_value());
    EXPECT_FALSE(cache.NativeSize("ui/broken").has_value());
    EXPECT_FALSE(cache.NativeSize("sizeless").has_value());
    EXPECT_EQ(PictureNativeSize(scene.Runtime(), "dot"), (Vector2{7, 3}));

    // A second runtime over the same assets but without a window, and so without a window's cache:
    // PictureNativeSize must find the size all the same.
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
        // The roots above are left open and completed here. The rectangle has a width and height
        // of 10, which must not be taken for the size of the document.
        const std::string document = c.root + "<rect width=\"10\" height=\"10\" fill=\"#ff0000\"/></svg>";
        const auto declared = PictureCache::DeclaredSvgSize(document);
        ASSERT_EQ(declared.has_value(), c.declared);
        // Sizes that are left to the rasteriser have nothing to compare.
        if (!declared) {
            continue;
        }
        // SDL reads straight from the string's memory without copying it, so `document` must
        // outlive `source`.
        SDL_RWops* source = SDL_RWFromConstMem(document.data(), static_cast<int>(document.size()));
        SDL_Surface* rasterised = IMG_LoadSVG_RW(source);
        // IMG_LoadSVG_RW leaves the stream open, so it is closed here, before the assertion below
        // can leave the test.
        SDL_RWclose(source);
        ASSERT_NE(rasterised, nullptr);
        EXPECT_EQ(declared->first, rasterised->w);
        EXPECT_EQ(declared->second, rasterised->h);
        SDL_FreeSurface(rasterised);
    }
}

const std::string kSvgNs = "xmlns=\"http://www.w3.org/2000/svg\"";

// The start of a PNG file: its signature and a header chunk stating `width` x `height`, then the end chunk.
// No pixel data: a decoder that believes the header reserves their memory before it finds none.
std::string PngHeaderOnly(std::uint32_t width, std::uint32_t height)
{
    // CRC-32 as PNG uses it, bit by bit without a table. When the low bit of c is 1, 0u - 1u is
    // all ones and lets the polynomial through; when it is 0, the mask is zero and the step is a
    // plain shift.
    auto crc = [](const std::string& bytes) {
        std::uint32_t c = 0xffffffffu;
        for (unsigned char byte : bytes) {
            c ^= byte;
            for (int k = 0; k < 8; ++k) {
                c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
            }
        }
        return c ^ 0xffffffffu;
    };
    // PNG stores its numbers with the highest byte first: 30000 is 0x7530 and becomes 00 00 75 30.
    auto word = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    // The chunk's type is part of this string because the checksum covers type and data but not
    // the length. The count of 5 is needed since the literal contains zero bytes, at which a plain
    // C string would end. Two sizes of 4 bytes and these 5 make the 13 stated as the chunk's
    // length.
    const std::string header = "IHDR" + word(width) + word(height) + std::string("\x08\x06\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + word(13) + header + word(crc(header)) + word(0) + "IEND" +
           word(crc("IEND"));
}

std::string Repeat(const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i) {
        result += text;
    }
    return result;
}

// The name without its extension becomes the picture's name, so it must be unique within the
// table.
struct RefusedCase {
    const char* file;
    std::string content;
    const char* problem;  // a part of the one console error
};

// Each of these once crashed, hung or took gigabytes; now each is a missing picture with one console error.
TEST(PictureCache, PicturesBeyondTheLimitsAreRefusedBeforeDecodingAndReportedOnce)
{
    // One side beyond 4096 is enough for a refusal: at 96 pixels an inch, "inches" is 96 wide but
    // 50 * 96 = 4800 tall. In "tags" the 2000 groups and the root's opening and closing tags add
    // up to 2002. In "large" the filling alone reaches the byte limit, and the markup around it
    // goes past it.
    const RefusedCase cases[] = {
        {"viewbox.svg", "<svg " + kSvgNs + " viewBox=\"0 0 30000 30000\"><rect width=\"30000\" height=\"30000\"/></svg>",
         "it declares 30000 x 30000 pixels, more than the 4096 x 4096"},
        {"pixels.svg", "<svg " + kSvgNs + " width=\"30000\" height=\"20\"><rect width=\"9\" height=\"9\"/></svg>",
         "it declares 30000 x 20 pixels"},
        {"inches.svg", "<svg " + kSvgNs + " width=\"1in\" height=\"50in\"><rect width=\"9\" height=\"9\"/></svg>",
         "it declares 96 x 4800 pixels"},
        {"shapes.svg", "<svg " + kSvgNs + " width=\"30\"><rect width=\"5\" height=\"90000\"/></svg>",
         "the document states no size"},
        // Inner svg elements once had the rasteriser follow their size: as wide as drawn, 30000 times as tall.
        {"nested.svg", "<svg " + kSvgNs + " width=\"100\" height=\"100\"><svg width=\"1\" height=\"30000\"/></svg>",
         "the document has 2 svg elements; a picture has one"},
        // The rasteriser skips the commented one, finds no size and keeps its parsed document for ever.
        {"commented.svg", "<!-- <svg width=\"10\" height=\"10\"> --><svg " + kSvgNs + "></svg>",
         "the document states no size"},
        {"text.svg", "this is not a picture", "the file is not an SVG document"},
        {"ems.svg", "<svg " + kSvgNs + " width=\"2em\" height=\"2em\"><rect width=\"5\" height=\"5\"/></svg>",
         "the document states no size"},
        {"tags.svg", "<svg " + kSvgNs + " width=\"64\" height=\"64\">" + Repeat("<g/>", 2000) + "</svg>",
         "the document has 2002 tags, more than the 2000"},
        {"large.svg", "<svg " + kSvgNs + " width=\"64\" height=\"64\"><!--" + std::string(PictureLimits::kMaxSvgBytes, 'x') +
                          "--></svg>",
         "more than the 2 MB a picture may have"},
        {"huge.png", PngHeaderOnly(30000, 30000), "it declares 30000 x 30000 pixels, more than the 4096 x 4096"},
        {"tall.png", PngHeaderOnly(1, 4097), "it declares 1 x 4097 pixels"},
        {"empty.png", PngHeaderOnly(0, 16), "its header states no size"},
        {"bitmap.png", "BM" + std::string(64, '\0'), "the file is not a PNG picture"},
    };
    RenderTest::Scene scene;
    for (const RefusedCase& c : cases) {
        scene.WriteText(std::string("ui/") + c.file, c.content);
    }
    scene.Start();
    // Capturing starts after the scene has started, so messages from the start do not count as
    // reports.
    TestCommon::ConsoleCapture console;
    PictureCache& cache = scene.Window().Pictures();
    for (const RefusedCase& c : cases) {
        const std::string name = std::filesystem::path(c.file).stem().string();
        SCOPED_TRACE(name);
        // Empties the capture for the next picture, so the count below belongs to one case.
        console.Clear();
        // Size, decoding and the static reading by path are each asked three times. These nine
        // questions together may leave one error in the console.
        for (int ask = 0; ask < 3; ++ask) {
            EXPECT_FALSE(cache.NativeSize(name).has_value());
            EXPECT_EQ(cache.Decode(name).status, PictureLoad::Status::Unreadable);
            EXPECT_EQ(PictureCache::ReadNativeSize(scene.Assets() / "ui" / c.file), std::nullopt);
        }
        const auto errors = console.Texts(LogType::Error);
        ASSERT_EQ(errors.size(), 1u) << "one report however often it is asked for";
        // The quotes belong to the search, so the report has to give the exact picture name and
        // not just a longer word containing it.
        EXPECT_NE(errors[0].find("picture \"" + name + "\""), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(c.problem), std::string::npos) << errors[0];
    }
    // Drawn, they are missing pictures: nothing is rasterised or decoded for them.
    ObjectRef camera = scene.Runtime().CreateObject("Camera");
    camera->AddComponent<Camera>().SetOrthographicSize(5);
    for (const RefusedCase& c : cases) {
        scene.Runtime().CreateObject(c.file)->AddComponent<SpriteRenderer>().SetPicture(
            std::filesystem::path(c.file).stem().string());
    }
    scene.Frame();
    // The counter covers the whole life of the window, so it also proves that the questions above
    // rasterised nothing.
    EXPECT_EQ(scene.Window().Stats().svgRasterizations, 0);
    EXPECT_EQ(cache.TextureCount(), 0u);
}

TEST(PictureCache, PicturesAtTheLimitsAreDrawn)
{
    RenderTest::Scene scene;
    // Exactly 4096 is still allowed on both sides, with or without the px unit.
    scene.WriteText("ui/square.svg", "<svg " + kSvgNs + " width=\"4096px\" height=\"4096\"><rect width=\"9\" height=\"9\"/></svg>");
    // The viewBox supplies the size here, and its height of 10.5 is rounded up to 11.
    scene.WriteText("ui/box.svg", "<svg " + kSvgNs + " viewBox=\"0 0 4096 10.5\"><rect width=\"9\" height=\"9\"/></svg>");
    scene.WritePng("ui/strip", FrameImage(4096, 1, {1, 2, 3, 255}));
    scene.Start();
    PictureCache& cache = scene.Window().Pictures();
    EXPECT_EQ(cache.NativeSize("square"), (Vector2{4096, 4096}));
    EXPECT_EQ(cache.NativeSize("box"), (Vector2{4096, 11}));
    EXPECT_EQ(cache.NativeSize("strip"), (Vector2{4096, 1}));
    EXPECT_EQ(scene.Window().Stats().svgRasterizations, 0) << "sizes come from the documents, not from rasters";
}

// The rasters of a picture drawn as large as `scale` makes it, in pixels.
std::int64_t RasterPixelsWhenDrawn(const std::string& svg, float scale)
{
    // Each call has its own scene, so the counters start from zero and describe this picture
    // alone.
    RenderTest::Scene scene;
    scene.WriteText("ui/picture.svg", svg);
    scene.Start();
    ObjectRef camera = scene.Runtime().CreateObject("Camera");
    camera->AddComponent<Camera>().SetOrthographicSize(5);
    ObjectRef sprite = scene.Runtime().CreateObject("sprite");
    sprite->GetTransform().SetLocalScale({scale, scale, 1});
    sprite->AddComponent<SpriteRenderer>().SetPicture("picture");
    // Rasters are made when a picture is drawn, so the frame has to run before the pixels are
    // counted.
    scene.Frame();
    EXPECT_EQ(scene.Window().Stats().svgRasterizations, 1);
    return scene.Window().Pictures().RasterPixels();
}

TEST(PictureCache, DocumentsOfManyShapesAreRasterisedSmaller)
{
    const std::string square = "<svg " + kSvgNs + " width=\"100\" height=\"100\">";
    // 1000 rectangles plus the opening and closing svg tags make the 1002 tags used in the bound
    // below.
    const std::string many = square + Repeat("<rect width=\"1\" height=\"1\"/>", 1000) + "</svg>";
    // Same document size and scale but 3 tags, which shows how large the raster gets when the
    // number of shapes does not hold it back.
    const std::int64_t few = RasterPixelsWhenDrawn(square + "<rect width=\"1\" height=\"1\"/></svg>", 20);
    EXPECT_GT(few, 1500 * 1500) << "drawn about 1900 pixels wide";
    const std::int64_t lots = RasterPixelsWhenDrawn(many, 20);
    // 1,000,000,000 / 1002 is 998,003, and the 65,536 added leave room for rounding: 1,063,539
    // pixels in all, a square of about 1031. The lower bound of 600 x 600 catches a raster shrunk
    // far more than the budget asks.
    EXPECT_LE(lots, 1'000'000'000 / 1002 + 64 * 1024) << "1002 tags get about a millionth of a billion pixels";
    EXPECT_GT(lots, 600 * 600);
}

// Sizes in other units, and from a viewBox, are the rasteriser's, rounded up to whole pixels.
TEST(PictureCache, DocumentSizesInOtherUnitsAgreeWithTheRasteriser)
{
    // At 96 pixels an inch, 10mm is 37.8 and becomes 38, 30pt is 40 and 3pc is 48. The later rows
    // mix a percentage or a missing side with a viewBox, and one separates the viewBox numbers
    // with commas.
    const char* roots[] = {
        "width=\"63.5\" height=\"20\"",
        "width=\"10mm\" height=\"1in\"",
        "width=\"2.5cm\" height=\"30pt\"",
        "width=\"3pc\" height=\"1.5e1\"",
        "width=\"50%\" height=\"40\" viewBox=\"0 0 30 20\"",
        "viewBox=\"0,0,30.2,20\"",
        "width=\"12\" viewBox=\"0 0 30 20\"",
    };
    for (const char* root : roots) {
        SCOPED_TRACE(root);
        const std::string document = "<svg " + kSvgNs + " " + root + "><rect width=\"5\" height=\"5\" fill=\"red\"/></svg>";
        const PictureFile file = InspectPicture(document, true);
        // Stops here with the reason if the document is refused, since its width and height would
        // mean nothing then.
        ASSERT_TRUE(file.Usable()) << file.problem;
        SDL_RWops* source = SDL_RWFromConstMem(document.data(), static_cast<int>(document.size()));
        SDL_Surface* rasterised = IMG_LoadSVG_RW(source);
        SDL_RWclose(source);
        ASSERT_NE(rasterised, nullptr);
        EXPECT_EQ(file.width, rasterised->w);
        EXPECT_EQ(file.height, rasterised->h);
        SDL_FreeSurface(rasterised);
    }
}

} // namespace
