/*
 * Checks where interface elements land on the screen, from anchors and canvas scale through draw
 * order, rotation and vertical stacking to picture sizes. The tests describe elements in canvas
 * units, work out the expected rectangles by hand, and compare them with pixels of a drawn frame
 * or with the positions the elements report. Canvas units become pixels through the canvas scale,
 * 0.5 on the 540 x 960 screen and 1 on the 1080 x 2340 one. Screen points here count y upwards
 * from the lower edge, and a frame or step must follow a change before its result is read.
 */
#include "UITestScene.hpp"

#include "engine/ui/CanvasScaler.hpp"
#include "engine/ui/VerticalLayout.hpp"

#include <gtest/gtest.h>

using namespace Engine;
using namespace Engine::UI;
using Engine::Render::FrameImage;
using Engine::Render::Rgba8;
using Engine::Render::ScreenPoint;
using UITest::Placement;

namespace {

constexpr Rgba8 kBlack{0, 0, 0};
constexpr Rgba8 kRed{255, 0, 0};
constexpr Rgba8 kGreen{0, 255, 0};
constexpr Color kRedColor{1, 0, 0, 1};

// Also holds rectangles in canvas units, which must be multiplied by the canvas scale before they
// are compared with a frame.
struct PixelBox {
    float x0, y0, x1, y1;  // screen pixels, y up
};

// Inside the box just off its corners and at its centre: the colour; just outside its edges: the background.
void ExpectBox(const FrameImage& frame, PixelBox box, Rgba8 color, Rgba8 outside = kBlack)
{
    float midX = (box.x0 + box.x1) / 2;
    float midY = (box.y0 + box.y1) / 2;
    // Staying 2 pixels away from the edges avoids blended edge pixels, but the box must then be
    // more than 4 pixels wide and high.
    for (ScreenPoint p : {ScreenPoint{box.x0 + 2, box.y0 + 2}, ScreenPoint{box.x1 - 2, box.y1 - 2},
                          ScreenPoint{box.x0 + 2, box.y1 - 2}, ScreenPoint{midX, midY}}) {
        EXPECT_TRUE(UITest::Near(frame.AtScreenPoint(p), color))
            << "inside at (" << p.x << ", " << p.y << "): " << UITest::Describe(frame.AtScreenPoint(p));
    }
    for (ScreenPoint p : {ScreenPoint{box.x0 - 2, midY}, ScreenPoint{box.x1 + 2, midY}, ScreenPoint{midX, box.y0 - 2},
                          ScreenPoint{midX, box.y1 + 2}}) {
        // A box touching the screen's border has no pixel beyond it, so that probe is skipped. A
        // box starting at 0, 0 is still checked past its right and top edges.
        if (p.x < 0 || p.y < 0 || p.x >= static_cast<float>(frame.Width()) || p.y >= static_cast<float>(frame.Height())) {
            continue;
        }
        EXPECT_TRUE(UITest::Near(frame.AtScreenPoint(p), outside))
            << "outside at (" << p.x << ", " << p.y << "): " << UITest::Describe(frame.AtScreenPoint(p));
    }
}

// Pairs a placement with its rectangle worked out by hand. The lambdas in the table capture
// nothing, which lets them convert to a plain function pointer.
struct AnchorCase {
    const char* name;
    Placement placement;
    // The expected rectangle in canvas units for a canvas W x H (from its lower-left corner).
    PixelBox (*expected)(float w, float h);
};

// A placement lists lower anchor, upper anchor, pivot, offset and size, where the size is added to
// the span between the anchors. On a 1080 x 1920 canvas the first case puts its top-right pivot at
// 1030, 1870 and so covers 830..1030 x 1770..1870. The bottom strip spans 1080 units, and a size
// of -40 leaves 1040, from 20 to 1060.
const AnchorCase kAnchorCases[] = {
    {"top-right corner", {{1, 1}, {1, 1}, {1, 1}, {-50, -50}, {200, 100}},
     [](float w, float h) { return PixelBox{w - 250, h - 150, w - 50, h - 50}; }},
    {"bottom strip across the width", {{0, 0}, {1, 0}, {0.5f, 0}, {0, 20}, {-40, 60}},
     [](float w, float) { return PixelBox{20, 20, w - 20, 80}; }},
    {"offset from the centre", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, -200}, {300, 300}},
     [](float w, float h) { return PixelBox{w / 2 - 50, h / 2 - 350, w / 2 + 250, h / 2 - 50}; }},
    {"stretched with margins", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-100, -200}},
     [](float w, float h) { return PixelBox{50, 100, w - 50, h - 100}; }},
    {"left edge, pivot at its top", {{0, 0.75f}, {0, 0.75f}, {0, 1}, {30, 0}, {120, 240}},
     [](float, float h) { return PixelBox{30, 0.75f * h - 240, 150, 0.75f * h}; }},
};

struct ScreenCase {
    int width;
    int height;
    float scale;  // the canvas scale when the reference width 1080 is matched
};

class AnchoredRectangles : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(AnchoredRectangles, LandWhereTheAnchorsAndTheCanvasScalerPutThem)
{
    const ScreenCase screen = GetParam();
    UITest::Scene scene;
    scene.Start(screen.width, screen.height);
    Canvas& canvas = scene.MakeCanvas();
    EXPECT_FLOAT_EQ(canvas.ScaleFactor(), screen.scale);
    Vector2 size = canvas.Size();
    // With the width matched, the canvas is 1080 units wide on both screens and its height varies:
    // 960 / 0.5 = 1920 and 2340 / 1 = 2340.
    EXPECT_NEAR(size.x, 1080, 1e-3);
    EXPECT_NEAR(size.y, static_cast<float>(screen.height) / screen.scale, 1e-3);
    for (const AnchorCase& c : kAnchorCases) {
        SCOPED_TRACE(c.name);
        Image& image = scene.MakeImage(c.name, canvas.GetGameObject(), c.placement, kRedColor);
        PixelBox units = c.expected(size.x, size.y);
        // At scale 0.5 the first case's 830..1030 x 1770..1870 units become 415..515 x 885..935
        // pixels.
        PixelBox pixels{units.x0 * screen.scale, units.y0 * screen.scale, units.x1 * screen.scale,
                        units.y1 * screen.scale};
        ExpectBox(scene.Frame(), pixels, kRed);
        // The element reports its size in canvas units, while the hit tests below take screen
        // pixels.
        UIRect rect = image.Rect().Rect();
        EXPECT_NEAR(rect.width, units.x1 - units.x0, 1e-2);
        EXPECT_NEAR(rect.height, units.y1 - units.y0, 1e-2);
        EXPECT_TRUE(image.Rect().ContainsScreenPoint({(pixels.x0 + pixels.x1) / 2, (pixels.y0 + pixels.y1) / 2}));
        EXPECT_FALSE(image.Rect().ContainsScreenPoint({pixels.x0 - 3, pixels.y0 - 3}));
        // Removed before the next case, whose background probes could otherwise land on this
        // image's red.
        image.GetGameObject().Destroy();
    }
}

// The second screen is also taller in proportion, so anchors tied to the canvas height are tried
// with two different shapes.
INSTANTIATE_TEST_SUITE_P(Screens, AnchoredRectangles,
                         ::testing::Values(ScreenCase{540, 960, 0.5f}, ScreenCase{1080, 2340, 1.0f}));

TEST(CanvasScaler, BlendsWidthAndHeightMatchingOnALogarithmicScale)
{
    Vector2 reference{1080, 1920};
    // A blend of 0 follows the width and 1 follows the height.
    EXPECT_FLOAT_EQ(CanvasScaler::ScaleFor(540, 960, reference, 0), 0.5f);
    EXPECT_FLOAT_EQ(CanvasScaler::ScaleFor(1080, 2340, reference, 0), 1.0f);
    EXPECT_FLOAT_EQ(CanvasScaler::ScaleFor(1080, 2340, reference, 1), 2340.0f / 1920.0f);
    // Half-way between matching a width ratio of 1 and a height ratio of 4 is a factor of 2.
    EXPECT_FLOAT_EQ(CanvasScaler::ScaleFor(1080, 7680, reference, 0.5f), 2.0f);
    // A width of 0 has no usable logarithm; the factor falls back to 1.
    EXPECT_FLOAT_EQ(CanvasScaler::ScaleFor(0, 960, reference, 0), 1.0f);
}

TEST(Layout, ChildrenDrawOverParentsLaterSiblingsOverEarlierAndSortingOrderOrdersCanvases)
{
    UITest::Scene scene;
    scene.Start();
    // The canvas with the higher sorting order is made first, so creation order alone would put it
    // underneath.
    Canvas& top = scene.MakeCanvas("Top", 5);
    Canvas& bottom = scene.MakeCanvas("Bottom", 0);
    // A panel centred on the canvas, 400 x 400 units, with a child in its lower-left corner.
    Image& panel = scene.MakeImage("Panel", bottom.GetGameObject(), {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {400, 400}},
                                   {0, 1, 0, 1});
    // Offset 10 and size 50 from the panel's corner at 170, 380 pixels give 175..200 x 385..410
    // pixels.
    scene.MakeImage("Child", panel.GetGameObject(), {{0, 0}, {0, 0}, {0, 0}, {10, 10}, {50, 50}}, kRedColor);
    scene.MakeImage("Sibling", bottom.GetGameObject(), {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {180, 0}, {100, 100}},
                    {0, 0, 1, 1});
    scene.MakeImage("Cover", top.GetGameObject(), {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 180}, {100, 100}},
                    {1, 1, 1, 1});
    FrameImage frame = scene.Frame();
    // Canvas units are half a pixel at 540 x 960: the panel spans 170..370 x 380..580 pixels.
    ExpectBox(frame, {175, 385, 200, 410}, kRed, kGreen);
    EXPECT_TRUE(UITest::Near(frame.AtScreenPoint({300, 480}), kGreen));
    // The sibling covers 335..385 x 455..505 and the panel ends at 370, so this point lies in
    // both.
    EXPECT_TRUE(UITest::Near(frame.AtScreenPoint({355, 480}), Rgba8{0, 0, 255}));  // sibling over the panel
    // The cover reaches from 545 to 595 in height and the panel up to 580, so 570 lies in both.
    EXPECT_TRUE(UITest::Near(frame.AtScreenPoint({270, 570}), Rgba8{255, 255, 255}));  // top canvas over both

    panel.GetGameObject().SetActive(false);
    frame = scene.Frame();
    EXPECT_TRUE(UITest::Near(frame.AtScreenPoint({187, 397}), kBlack));  // hiding a parent hides its children
    // The sibling hangs under the canvas and not under the panel, so it stays visible.
    EXPECT_TRUE(UITest::Near(frame.AtScreenPoint({355, 480}), Rgba8{0, 0, 255}));
}

TEST(Layout, ScaleAndRotationTurnAnElementAboutItsPivot)
{
    UITest::Scene scene;
    scene.Start();
    Canvas& canvas = scene.MakeCanvas();
    Image& bar = scene.MakeImage("Bar", canvas.GetGameObject(), {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0.5f}, {}, {200, 40}},
                                 kRedColor);
    bar.GetTransform().SetLocalRotationZ(90);
    // The scale applies along the bar's own x axis, before the turn: 200 units become 300 in
    // length. Scaling after the turn would widen the upright bar to 60 units instead.
    bar.GetTransform().SetLocalScale({1.5f, 1, 1});
    FrameImage frame = scene.Frame();
    // 300 units long from the centre upwards (150 pixels), 40 units (20 pixels) wide.
    ExpectBox(frame, {260, 480, 280, 630}, kRed);
}

TEST(Layout, PositionsConvertBetweenScreenAndCanvasAndElementsReportTheirPlacement)
{
    UITest::Scene scene;
    scene.Start(1080, 2340);
    Canvas& canvas = scene.MakeCanvas();
    // The scale is 1 on this screen, so pixels and canvas units agree in the numbers below.
    EXPECT_EQ(canvas.ScreenToCanvasPoint({540, 100}), (Vector2{540, 100}));
    GameObject& panel = scene.MakeElement("Panel", canvas.GetGameObject(), {{0, 1}, {1, 1}, {0.5f, 1}, {0, -100}, {0, 600}});
    GameObject& item = scene.MakeElement("Item", panel, {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -250}, {200, 100}});
    auto& panelRect = *panel.GetComponent<RectTransform>();
    auto& itemRect = *item.GetComponent<RectTransform>();
    EXPECT_EQ(panelRect.Size(), (Vector2{1080, 600}));
    // Local positions run from the parent's pivot to the element's own. From the canvas centre the
    // top edge is 1170 up, and the offset of -100 leaves 1070.
    EXPECT_EQ(panelRect.LocalPosition(), (Vector2{0, 2340.0f / 2 - 100}));
    EXPECT_EQ(itemRect.LocalPosition(), (Vector2{0, -250}));
    // The item's top is at 2340 - 100 - 250 = 1990 and its bottom at 1890, so 1940 is inside and
    // 1880, in the next check, is 10 below it.
    EXPECT_TRUE(itemRect.ContainsScreenPoint({540, 2340 - 100 - 250 - 50}));
    EXPECT_FALSE(itemRect.ContainsScreenPoint({540, 2340 - 100 - 250 - 110}));
}

TEST(Layout, AVerticalLayoutStacksItsShownChildrenFromTheTop)
{
    UITest::Scene scene;
    scene.Start();
    Canvas& canvas = scene.MakeCanvas();
    GameObject& list = scene.MakeElement("List", canvas.GetGameObject(), {{0, 1}, {1, 1}, {0.5f, 1}, {}, {0, 0}});
    auto& layout = list.AddComponent<VerticalLayout>();
    layout.SetSpacing(10);
    // The order is left, top, right, bottom, as the results below show.
    layout.SetPadding(20, 30, 40, 50);
    std::vector<RectTransform*> rows;
    for (float height : {100.0f, 200.0f, 50.0f, 80.0f}) {
        GameObject& row = scene.MakeElement("Row", list, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {300, height}});
        rows.push_back(row.GetComponent<RectTransform>());
    }
    // A hidden row must take up neither height nor spacing.
    rows[2]->GetGameObject().SetActive(false);
    scene.Step();
    // Positions are row centres measured from the list's top centre. Across, the row runs from 20
    // to 1040, so its centre 530 is 10 left of 540. Down, 30 + 50 = 80, then 30 + 100 + 10 + 100 =
    // 240, then 350 + 40 = 390.
    EXPECT_EQ(rows[0]->LocalPosition(), (Vector2{-10, -80}));
    EXPECT_EQ(rows[1]->LocalPosition(), (Vector2{-10, -240}));
    EXPECT_EQ(rows[3]->LocalPosition(), (Vector2{-10, -390}));
    // The row's own width of 300 gives way to 1080 - 20 - 40 = 1020, while its height is kept.
    EXPECT_EQ(rows[0]->Size(), (Vector2{1020, 100}));
    // The list started with no height and grows to its content, 480 units.
    EXPECT_EQ(list.GetComponent<RectTransform>()->Size(), (Vector2{1080, 30 + 100 + 10 + 200 + 10 + 80 + 50}));
}

TEST(Images, NativeSizeAndPreservedAspectFollowThePicture)
{
    UITest::Scene scene;
    scene.WriteText("ui/wide.svg", UITest::SolidSvg("#00ff00", 200, 50));
    scene.Start();
    Canvas& canvas = scene.MakeCanvas();
    Image& natural = scene.MakeImage("Natural", canvas.GetGameObject(), {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {10, 10}},
                                     Color::White());
    // The picture is named without its folder or extension.
    natural.SetPicture("wide");
    EXPECT_EQ(natural.NativeSize(), (Vector2{200, 50}));
    // Replaces the 10 x 10 size given above with the picture's 200 x 50 units.
    ASSERT_TRUE(natural.SetNativeSize());
    EXPECT_EQ(natural.Rect().Size(), (Vector2{200, 50}));

    Image& fitted = scene.MakeImage("Fitted", canvas.GetGameObject(), {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {400, 400}},
                                    Color::White());
    fitted.SetPicture("wide");
    fitted.SetPreserveAspect(true);
    Image& missing = scene.MakeImage("Missing", canvas.GetGameObject(), {{1, 1}, {1, 1}, {1, 1}, {}, {100, 100}},
                                     Color::White());
    missing.SetPicture("no-such-picture");
    // Without a picture there is no native size to take, and the call reports that by returning
    // false.
    EXPECT_FALSE(missing.SetNativeSize());

    FrameImage frame = scene.Frame();
    // 200 x 50 units are 100 x 25 pixels in the lower-left corner; the white image colour leaves
    // the picture's green as it is.
    ExpectBox(frame, {0, 0, 100, 25}, kGreen);
    // 400 x 400 units with a 4:1 picture: 400 x 100 units, that is 200 x 50 pixels around the centre.
    ExpectBox(frame, {170, 455, 370, 505}, kGreen);
    // The middle of the missing image's box, 490..540 x 910..960 pixels: a picture that is not
    // found draws nothing, not a white square.
    EXPECT_TRUE(UITest::Near(frame.AtScreenPoint({515, 935}), kBlack));
}

} // namespace
