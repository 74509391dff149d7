/*
 * Renders small scenes of sprites and probes single pixels of the finished frames, so position,
 * pose, draw order, tint, size and template data are judged by what is drawn. The fixture writes
 * the pictures, starts a 540 x 960 scene and adds a camera. A test then adds sprites, changes them
 * through their component or transform, asks for a frame and reads it at points worked out from
 * world coordinates. A change shows only in a frame rendered after it, so pixel checks need a
 * fresh one.
 */
#include "RenderTestScene.hpp"

#include "engine/render/Camera.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/runtime/ObjectTemplate.hpp"

#include <gtest/gtest.h>

using namespace Engine;
using namespace Engine::Render;
using RenderTest::Near;

namespace {

constexpr Rgba8 kRed{255, 0, 0};
constexpr Rgba8 kBlue{0, 0, 255};
constexpr Rgba8 kGreen{0, 255, 0};
// Doubles as the background: the camera is given no background colour here, and probes beside a
// sprite expect black.
constexpr Rgba8 kBlack{0, 0, 0};

// At 540 x 960 with a half-height of 5 world units, one unit is 96 pixels and the world origin sits at the
// screen's centre (270, 480).
constexpr float kPixelsPerUnit = 96;

// Screen points grow upwards as world ones do, so y is added and not flipped: world (1, 2) becomes
// (270 + 96, 480 + 192) = (366, 672).
ScreenPoint Expected(Vector2 world) { return {270 + world.x * kPixelsPerUnit, 480 + world.y * kPixelsPerUnit}; }

// Every case runs twice: with the engine's own blending of headless frames, and through SDL's texture
// paths, which a window uses.
struct SpriteFixture : ::testing::TestWithParam<bool> {
    RenderTest::Scene scene;

    // The camera's half-height of 5 is what makes one unit 960 / (2 * 5) = 96 pixels; with another
    // value or frame size the pixel offsets in the tests no longer fit. The files have a folder
    // and an extension, but sprites ask for them by bare name, such as "red".
    void SetUp() override
    {
        scene.WriteText("pictures/red.svg", RenderTest::SolidSvg("#ff0000"));
        scene.WriteText("pictures/blue.svg", RenderTest::SolidSvg("#0000ff"));
        scene.WriteText("pictures/white.svg", RenderTest::SolidSvg("#ffffff"));
        // 200 x 100 picture pixels cover 2 x 1 world units, as a sprite takes 100 pixels per unit
        // unless told otherwise.
        scene.WriteText("pictures/redblue.svg", RenderTest::HalvesSvg("#ff0000", "#0000ff", 200, 100));
        FrameImage yellow(4, 4, {255, 255, 0, 255});
        scene.WritePng("yellow", yellow);
        scene.Start(540, 960, GetParam());
        ObjectRef camera = scene.Runtime().CreateObject("Camera");
        camera->AddComponent<Camera>().SetOrthographicSize(5);
    }

    // The returned reference is used long after the local ObjectRef is gone; the object stays in
    // the runtime's scene until a test destroys it.
    SpriteRenderer& AddSprite(const std::string& picture, Vector3 position)
    {
        ObjectRef object = scene.Runtime().CreateObject(picture);
        object->GetTransform().SetPosition(position);
        auto& sprite = object->AddComponent<SpriteRenderer>();
        sprite.SetPicture(picture);
        return sprite;
    }
};

TEST_P(SpriteFixture, SpriteAtAWorldPositionCoversTheExpectedPixels)
{
    const Vector2 positions[] = {{0, 0}, {1, 2}, {-2, -3.5f}, {2.3f, 4.1f}};
    for (Vector2 position : positions) {
        SCOPED_TRACE("world (" + std::to_string(position.x) + ", " + std::to_string(position.y) + ")");
        SpriteRenderer& sprite = AddSprite("red", {position.x, position.y, 0});
        FrameImage frame = scene.Frame();
        ScreenPoint center = Expected(position);
        // One world unit wide: 96 pixels, so 48 on each side of the centre.
        EXPECT_TRUE(Near(frame.AtScreenPoint(center), kRed)) << RenderTest::Describe(frame.AtScreenPoint(center));
        // The edge lies 48 pixels out. Probing at 45 and 51 leaves 3 pixels each way for rounding
        // and soft edges, which matters where the centre is fractional: 2.3 units give x = 490.8.
        EXPECT_TRUE(Near(frame.AtScreenPoint({center.x + 45, center.y + 45}), kRed));
        EXPECT_TRUE(Near(frame.AtScreenPoint({center.x - 45, center.y - 45}), kRed));
        EXPECT_TRUE(Near(frame.AtScreenPoint({center.x + 51, center.y}), kBlack));
        EXPECT_TRUE(Near(frame.AtScreenPoint({center.x, center.y - 51}), kBlack));
        sprite.GetGameObject().Destroy();
        // Gives the destroyed sprite a frame to leave the scene before the next one is added.
        scene.Frame();
    }
}

// Offsets are in screen pixels with y upwards, and turns run counter-clockwise: the middle of the
// red half, at (-48, 0) unturned, comes to (0, -48) after 90 degrees.
struct PoseCase {
    const char* name;
    float rotation;
    float scaleX;
    float alpha;
    Vector2 redOffset;   // where the red half shows, in pixels from the centre
    Vector2 blueOffset;
    // Must lie off the picture in this pose. Across its short side the picture reaches 48 pixels
    // from the centre, so 70 is clear of it.
    Vector2 emptyOffset;
};

// The last case also fixes the order of the steps: mirroring comes first and takes red from (-48,
// 0) to (48, 0), then the quarter turn takes it to (0, 48). Turning first would leave red at (0,
// -48).
TEST_P(SpriteFixture, RotationMirroringAndOpacityComeFromTheTransformAndTheColour)
{
    // The picture is 2 x 1 world units: red on its left half, blue on its right half.
    const PoseCase cases[] = {
        {"plain", 0, 1, 1, {-48, 0}, {48, 0}, {0, 70}},
        {"rotated a quarter turn", 90, 1, 1, {0, -48}, {0, 48}, {70, 0}},
        {"rotated an eighth of a turn", 45, 1, 1, {-34, -34}, {34, 34}, {48, -48}},
        {"turned upside down", 180, 1, 1, {48, 0}, {-48, 0}, {0, 70}},
        {"mirrored", 0, -1, 1, {48, 0}, {-48, 0}, {0, 70}},
        {"rotated, mirrored and faded", 90, -1, 0.5f, {0, 48}, {0, -48}, {-70, 0}},
    };
    for (const PoseCase& c : cases) {
        SCOPED_TRACE(c.name);
        SpriteRenderer& sprite = AddSprite("redblue", {1, 1, 0});
        sprite.GetTransform().SetLocalRotationZ(c.rotation);
        sprite.GetTransform().SetLocalScale({c.scaleX, 1, 1});
        sprite.SetAlpha(c.alpha);
        FrameImage frame = scene.Frame();
        ScreenPoint center = Expected({1, 1});
        // Over black, opacity simply scales the channel: 255 * 0.5 + 0.5 gives 128 for the faded
        // case, and an opaque one stays at 255.
        auto channel = static_cast<std::uint8_t>(255 * c.alpha + 0.5f);
        Rgba8 red{channel, 0, 0};
        Rgba8 blue{0, 0, channel};
        Rgba8 atRed = frame.AtScreenPoint(center + c.redOffset);
        Rgba8 atBlue = frame.AtScreenPoint(center + c.blueOffset);
        EXPECT_TRUE(Near(atRed, red)) << RenderTest::Describe(atRed);
        EXPECT_TRUE(Near(atBlue, blue)) << RenderTest::Describe(atBlue);
        EXPECT_TRUE(Near(frame.AtScreenPoint(center + c.emptyOffset), kBlack));
        sprite.GetGameObject().Destroy();
        // All cases share one place, so a leftover would spoil the next one: the plain picture
        // covers (70, 0), which the quarter turn expects to be empty.
        scene.Frame();
    }
}

// The child's turn applies before the parent's stretch, which gives a diamond and not a turned
// rectangle. The outside points tell them apart: a 2 x 1 rectangle turned by 45 degrees would
// cover (0.6, 0.6) along its long axis, while the diamond gives 0.42 + 0.85 = 1.27 there, which is
// outside.
TEST_P(SpriteFixture, ATurnedSpriteUnderAStretchedParentIsSheared)
{
    ObjectRef parent = scene.Runtime().CreateObject("Stretched");
    parent->GetTransform().SetLocalScale({2, 1, 1});
    SpriteRenderer& sprite = AddSprite("red", {0, 0, 0});
    sprite.GetGameObject().SetParent(parent.Get());
    sprite.GetTransform().SetLocalRotationZ(45);
    FrameImage frame = scene.Frame();
    // The unit square turned by 45 degrees and stretched twice along x: |x| / 1.414 + |y| / 0.707 <= 1.
    for (Vector2 inside : {Vector2{0, 0}, Vector2{1.0f, 0}, Vector2{0, 0.6f}, Vector2{0.7f, 0.2f}, Vector2{-0.7f, -0.2f}}) {
        EXPECT_TRUE(Near(frame.AtScreenPoint(Expected(inside)), kRed)) << inside.x << ", " << inside.y;
    }
    for (Vector2 outside : {Vector2{1.0f, 0.4f}, Vector2{0.6f, 0.6f}, Vector2{-0.6f, 0.6f}, Vector2{1.6f, 0}}) {
        EXPECT_TRUE(Near(frame.AtScreenPoint(Expected(outside)), kBlack)) << outside.x << ", " << outside.y;
    }
}

// Both sprites cover the same pixels, so the colour at the centre names the one drawn last. They
// start at the same depth, which leaves the sorting order alone to decide the first two frames;
// after that the orders are equal and only z differs.
TEST_P(SpriteFixture, HigherSortingOrderDrawsOverAndEqualOrdersDrawTheFartherFirst)
{
    SpriteRenderer& red = AddSprite("red", {0, 0, 0});
    SpriteRenderer& blue = AddSprite("blue", {0, 0, 0});
    red.SetSortingOrder(1);
    EXPECT_TRUE(Near(scene.Frame().AtScreenPoint(Expected({0, 0})), kRed));
    red.SetSortingOrder(-1);
    EXPECT_TRUE(Near(scene.Frame().AtScreenPoint(Expected({0, 0})), kBlue));

    red.SetSortingOrder(0);
    blue.GetTransform().SetPosition({0, 0, 1});  // farther from the camera
    EXPECT_TRUE(Near(scene.Frame().AtScreenPoint(Expected({0, 0})), kRed));
    blue.GetTransform().SetPosition({0, 0, -1});
    EXPECT_TRUE(Near(scene.Frame().AtScreenPoint(Expected({0, 0})), kBlue));
}

// The four sprites stand apart so that each can be probed alone. The points are chosen to fail if
// a setting is ignored: the blue one spans 2 x 0.5 units, so (0.9, -3) is inside it and (0, -3.4)
// outside, the reverse of what a one-unit square would give.
TEST_P(SpriteFixture, TintPivotSizeAndPngPicturesShapeWhatIsDrawn)
{
    SpriteRenderer& tinted = AddSprite("white", {-2, 0, 0});
    tinted.SetColor({0, 1, 0, 1});
    SpriteRenderer& pivoted = AddSprite("red", {0, 3, 0});
    pivoted.SetPivot({0, 0});
    SpriteRenderer& sized = AddSprite("blue", {0, -3, 0});
    sized.SetSize({2, 0.5f});
    SpriteRenderer& png = AddSprite("yellow", {2, 0, 0});
    png.SetPixelsPerUnit(4);  // 4 pixels: one world unit

    FrameImage frame = scene.Frame();
    EXPECT_TRUE(Near(frame.AtScreenPoint(Expected({-2, 0})), kGreen));
    // Pivot at the lower-left corner: the picture lies up and right of its position.
    EXPECT_TRUE(Near(frame.AtScreenPoint(Expected({0.5f, 3.5f})), kRed));
    EXPECT_TRUE(Near(frame.AtScreenPoint(Expected({-0.2f, 3.5f})), kBlack));
    EXPECT_TRUE(Near(frame.AtScreenPoint(Expected({0.9f, -3.0f})), kBlue));
    EXPECT_TRUE(Near(frame.AtScreenPoint(Expected({0, -3.4f})), kBlack));
    EXPECT_TRUE(Near(frame.AtScreenPoint(Expected({2, 0})), Rgba8{255, 255, 0}));
    EXPECT_EQ(png.Size(), (Vector2{1, 1}));
    EXPECT_EQ(sized.Size(), (Vector2{2, 0.5f}));
    EXPECT_EQ(tinted.NativeSize(), (Vector2{100, 100}));
    EXPECT_EQ(scene.Window().Stats().spritesDrawn, 4);
}

TEST_P(SpriteFixture, HiddenDisabledTransparentAndMissingSpritesDrawNothing)
{
    SpriteRenderer& hidden = AddSprite("red", {-2, 0, 0});
    hidden.GetGameObject().SetActive(false);
    SpriteRenderer& disabled = AddSprite("red", {0, 0, 0});
    disabled.SetEnabled(false);
    SpriteRenderer& transparent = AddSprite("red", {2, 0, 0});
    transparent.SetAlpha(0);
    // A picture that cannot be found is no error: the sprite has no native size, measures 0 x 0
    // and is not counted as drawn.
    SpriteRenderer& missing = AddSprite("no-such-picture", {0, 2, 0});
    FrameImage frame = scene.Frame();
    for (Vector2 p : {Vector2{-2, 0}, Vector2{0, 0}, Vector2{2, 0}, Vector2{0, 2}}) {
        EXPECT_TRUE(Near(frame.AtScreenPoint(Expected(p)), kBlack));
    }
    EXPECT_FALSE(missing.NativeSize().has_value());
    EXPECT_EQ(missing.Size(), (Vector2{0, 0}));
    EXPECT_EQ(scene.Window().Stats().spritesDrawn, 0);
}

// Turning reuses the raster, while tripling the scale needs a second one.
TEST_P(SpriteFixture, VectorPicturesAreRasterisedOncePerDrawnSize)
{
    SpriteRenderer& sprite = AddSprite("red", {0, 0, 0});
    scene.Frame();
    std::int64_t first = scene.Window().Stats().svgRasterizations;
    EXPECT_EQ(first, 1);
    for (int i = 0; i < 5; ++i) {
        sprite.GetTransform().SetLocalRotationZ(static_cast<float>(i) * 30);  // turning keeps the size
        scene.Frame();
    }
    EXPECT_EQ(scene.Window().Stats().svgRasterizations, first);
    sprite.GetTransform().SetLocalRotationZ(0);
    sprite.GetTransform().SetLocalScale({3, 3, 1});
    FrameImage frame = scene.Frame();
    EXPECT_EQ(scene.Window().Stats().svgRasterizations, first + 1);
    EXPECT_TRUE(Near(frame.AtScreenPoint(Expected({1.4f, 1.4f})), kRed));
    // Going back to the first size adds no rasterisation, so the earlier raster must still be held
    // beside the larger one.
    sprite.GetTransform().SetLocalScale({1, 1, 1});
    scene.Frame();
    EXPECT_EQ(scene.Window().Stats().svgRasterizations, first + 1);
}

// The explicit size wins over pixelsPerUnit, which alone would make the 100-pixel picture 2 units
// wide. With the pivot at the top left it spans x from 1 to 2.5 and y from -1.75 to -1;
// half-opaque green over black reads 128.
TEST_P(SpriteFixture, TemplateFieldsConfigureTheSprite)
{
    auto objectTemplate = ObjectTemplate::Parse(R"({"name": "Body", "position": [1, -1, 0], "components": [
        {"type": "SpriteRenderer", "picture": "white", "color": "#00ff00", "alpha": 0.5, "sortingOrder": 3,
         "pixelsPerUnit": 50, "pivot": [0, 1], "size": [1.5, 0.75]}]})",
                                                "Body");
    ObjectRef object = scene.Runtime().Instantiate(objectTemplate);
    auto* sprite = object->GetComponent<SpriteRenderer>();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->Picture(), "white");
    EXPECT_EQ(sprite->GetColor(), (Color{0, 1, 0, 0.5f}));
    EXPECT_EQ(sprite->SortingOrder(), 3);
    EXPECT_EQ(sprite->PixelsPerUnit(), 50);
    EXPECT_EQ(sprite->Pivot(), (Vector2{0, 1}));
    EXPECT_EQ(sprite->Size(), (Vector2{1.5f, 0.75f}));
    FrameImage frame = scene.Frame();
    // Pivot at the top-left corner: the picture hangs right and down from (1, -1).
    EXPECT_TRUE(Near(frame.AtScreenPoint(Expected({1.7f, -1.4f})), Rgba8{0, 128, 0}));
    EXPECT_TRUE(Near(frame.AtScreenPoint(Expected({1.7f, -0.8f})), kBlack));
}

// The value reaches scene.Start through GetParam, and the generator turns it into the suffix of
// the test's name.
INSTANTIATE_TEST_SUITE_P(Blending, SpriteFixture, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& param) { return param.param ? "Own" : "Sdl"; });

} // namespace
