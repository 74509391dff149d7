/*
 * Draws text labels through the engine and judges them by the pixels of the finished frame, by
 * counters of rasterised text and shown frames, and by the properties a template sets. A typical
 * test builds a label on a canvas, takes a frame, and reduces it to a count and bounding box of
 * non-black pixels. It then changes a property and takes another frame to see the effect. The
 * pixel limits mostly rest on a 540 x 960 screen, where a canvas unit is half a pixel, so another
 * screen size or default box means working them out again.
 */
#include "UITestScene.hpp"

#include "engine/ui/Label.hpp"
#include "engine/ui/UIComponents.hpp"
#include "engine/runtime/ObjectTemplate.hpp"

#include <gtest/gtest.h>

#include <climits>

using namespace Engine;
using namespace Engine::UI;
using Engine::Render::FrameImage;
using Engine::Render::Rgba8;
using UITest::Placement;

namespace {

constexpr Rgba8 kBlack{0, 0, 0};

// Pixel count and inclusive bounding box of what is not background. The starting corners are
// inverted so that the first pixel found replaces all four; without ink they stay inverted, which
// is why the sizes test the count first.
struct Ink {
    int count = 0;
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;  // rows from the top
    int Height() const { return count == 0 ? 0 : bottom - top + 1; }
    int Width() const { return count == 0 ? 0 : right - left + 1; }
};

// Scans the half-open area x0..x1, y0..y1, clamped to the frame, so the defaults cover the whole
// picture. The tolerance of 40 counts the darkest anti-aliased edge pixels as background.
Ink InkOf(const FrameImage& frame, int x0 = 0, int y0 = 0, int x1 = INT_MAX, int y1 = INT_MAX)
{
    Ink ink;
    for (int y = std::max(0, y0); y < std::min(frame.Height(), y1); ++y) {
        for (int x = std::max(0, x0); x < std::min(frame.Width(), x1); ++x) {
            if (!UITest::Near(frame.At(x, y), kBlack, 40)) {
                ++ink.count;
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
        }
    }
    return ink;
}

struct LabelFixture : ::testing::Test {
    UITest::Scene scene;
    Canvas* canvas = nullptr;

    void SetUp() override
    {
        scene.Start();
        canvas = &scene.MakeCanvas();
    }

    // At 540 x 960 a canvas unit is half a pixel; the default placement is a 600 x 200 unit box (300 x 100
    // pixels, columns 120..420, rows 430..530 from the top) in the middle of the screen.
    Label& MakeLabel(const std::string& text, Placement placement = {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {600, 200}})
    {
        GameObject& object = scene.MakeElement("Label", canvas->GetGameObject(), placement);
        auto& label = object.AddComponent<Label>();
        label.SetText(text);
        // 60 units are 30 pixels on this screen. A test that needs another size sets it again
        // before its first frame.
        label.SetFontSize(60);
        return label;
    }
};

TEST_F(LabelFixture, LatinAndCyrillicTextAppearsInsideItsRectangleOnly)
{
    for (const char* text : {"Fenceline", "Забор и зомби"}) {
        SCOPED_TRACE(text);
        Label& label = MakeLabel(text);
        FrameImage frame = scene.Frame();
        Ink inside = InkOf(frame, 120, 430, 420, 530);
        // Equal counts for the box and the whole frame mean that no ink fell outside the box.
        Ink everywhere = InkOf(frame);
        EXPECT_GT(inside.count, 300);
        EXPECT_EQ(everywhere.count, inside.count);
        // Centred both ways: the ink's middle is near the rectangle's middle.
        EXPECT_NEAR((inside.left + inside.right) / 2.0, 270, 6);
        EXPECT_NEAR((inside.top + inside.bottom) / 2.0, 480, 8);
        label.GetGameObject().Destroy();
        // Advances the scene after the destroy, so that the second text is measured without the
        // first one's ink.
        scene.Step();
    }
}

TEST_F(LabelFixture, UnchangedTextIsNeverRasterisedAgain)
{
    Label& label = MakeLabel("Lines: 5");
    scene.Frame();
    EXPECT_EQ(label.RasterizeCount(), 1);
    scene.Step(10);
    // Alpha, tint, position and scale act on the picture already made, so none of them may raise
    // the count.
    label.SetAlpha(0.5f);
    label.SetTint({0.5f, 0.5f, 0.5f, 1});
    label.Rect().SetAnchoredPosition({40, -60});
    label.GetTransform().SetLocalScale({1.2f, 1.2f, 1});
    FrameImage frame = scene.Frame();
    EXPECT_EQ(label.RasterizeCount(), 1);
    // The label must still show up from that one raster, although it is now faded, moved and
    // enlarged.
    EXPECT_GT(InkOf(frame).count, 100);

    label.SetText("Lines: 4");
    scene.Step();
    EXPECT_EQ(label.RasterizeCount(), 2);
    // Setting an equal text is no change, so the count stays at 2.
    label.SetText("Lines: 4");
    scene.Step();
    EXPECT_EQ(label.RasterizeCount(), 2);
    // Unlike the tint above, the label's own colour goes into the raster, so changing it costs a
    // new one.
    label.SetColor({1, 0, 0, 0.5f});
    scene.Step();
    EXPECT_EQ(label.RasterizeCount(), 3);
    label.Rect().SetSizeDelta({300, 200});  // a new wrapping width
    scene.Step();
    EXPECT_EQ(label.RasterizeCount(), 4);
    // The scene has one label, so the window's total must agree with the label's own: first text,
    // new text, colour, width.
    EXPECT_EQ(scene.Window().Stats().textRasterizations, 4);
}

TEST(Label, OnADenserScreenTextIsRasterisedAtItsDrawnPixelsNotScaledUp)
{
    // The same layout on a screen of twice the pixels (a high-density display): a crisp raster keeps its
    // anti-aliased edge about one pixel wide, so edge pixels grow with the outline (2x) while ink grows with
    // the area (4x); a picture drawn at the smaller size and stretched would grow its edges 4x too.
    struct Measure {
        int ink = 0;
        int edge = 0;
    };
    // Builds a separate scene for each screen size with the same layout in canvas units. The font
    // size of 72 comes to 36 pixels at a width of 540 and to 72 pixels at 1080.
    auto measure = [](int width, int height) {
        UITest::Scene scene;
        scene.Start(width, height);
        Canvas& canvas = scene.MakeCanvas();
        GameObject& object = scene.MakeElement("Label", canvas.GetGameObject(),
                                               {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {900, 300}});
        auto& label = object.AddComponent<Label>();
        label.SetFontSize(72);
        label.SetText("Fenceline 42");
        FrameImage frame = scene.Frame();
        Measure m;
        for (int y = 0; y < frame.Height(); ++y) {
            for (int x = 0; x < frame.Width(); ++x) {
                int level = frame.At(x, y).r;
                // Levels above 128 are ink and levels 41..214 are edge, so a pixel of level 150
                // counts in both.
                m.ink += level > 128 ? 1 : 0;
                m.edge += level > 40 && level < 215 ? 1 : 0;
            }
        }
        return m;
    };
    Measure single = measure(540, 960);
    Measure dense = measure(1080, 1920);
    // Stops here if hardly any text was drawn, since the ratios below divide by these counts.
    ASSERT_GT(single.ink, 200);
    EXPECT_NEAR(static_cast<double>(dense.ink) / single.ink, 4.0, 0.6);
    // The limit of 3 lies between the 2x of a crisp outline and the 4x of a stretched picture.
    EXPECT_LT(static_cast<double>(dense.edge) / single.edge, 3.0)
        << "edges " << single.edge << " -> " << dense.edge << ", ink " << single.ink << " -> " << dense.ink;
}

TEST(Label, ANewTextInTheSameBoxIsShownWhenUnchangedFramesAreSkipped)
{
    UITest::Scene scene;
    scene.Start(540, 960, true);
    Canvas& canvas = scene.MakeCanvas();
    GameObject& object =
        scene.MakeElement("Label", canvas.GetGameObject(), {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {600, 200}});
    auto& label = object.AddComponent<Label>();
    label.SetFontSize(60);
    label.SetText("Lines: 5");
    FrameImage five = scene.Frame();
    // A frame without changes is taken before the counter is read, so the single extra frame
    // expected below comes from the new text.
    scene.Frame();
    std::int64_t shown = scene.Window().Stats().framesShown;
    // Same length, same box: only the picture of the text tells the frames apart.
    label.SetText("Lines: 4");
    FrameImage four = scene.Frame();
    EXPECT_EQ(scene.Window().Stats().framesShown, shown + 1);
    int changed = 0;
    for (int y = 430; y < 530; ++y) {
        for (int x = 120; x < 420; ++x) {
            changed += four.At(x, y) == five.At(x, y) ? 0 : 1;
        }
    }
    // The counter alone would not show that the new picture arrived, so the box's pixels are
    // compared as well.
    EXPECT_GT(changed, 20);
}

TEST_F(LabelFixture, FadingALabelDimsItsPixels)
{
    Label& label = MakeLabel("Victory");
    // Takes the brightest pixel instead of an average: the fully covered inside of a letter shows
    // the alpha without any share of edge or background.
    auto brightest = [](const FrameImage& frame) {
        int best = 0;
        for (int y = 430; y < 530; ++y) {
            for (int x = 120; x < 420; ++x) {
                best = std::max(best, static_cast<int>(frame.At(x, y).g));
            }
        }
        return best;
    };
    EXPECT_GT(brightest(scene.Frame()), 240);
    label.SetAlpha(0.5f);
    int faded = brightest(scene.Frame());
    // Half of 255 over black is 127.5, hence about 128.
    EXPECT_NEAR(faded, 128, 8);
    label.SetAlpha(0);
    EXPECT_EQ(InkOf(scene.Frame()).count, 0);
}

TEST_F(LabelFixture, RichTextColoursSizesAndStylesShowInThePixels)
{
    Label& colours = MakeLabel("<color=#ff0000>RED</color> <color=#00ff00>GREEN</color>");
    colours.SetRichText(true);
    FrameImage frame = scene.Frame();
    int red = 0;
    int green = 0;
    int white = 0;
    for (int y = 430; y < 530; ++y) {
        for (int x = 100; x < 440; ++x) {
            Rgba8 p = frame.At(x, y);
            red += p.r > 200 && p.g < 40 ? 1 : 0;
            green += p.g > 200 && p.r < 40 ? 1 : 0;
            white += p.r > 200 && p.g > 200 ? 1 : 0;
        }
    }
    EXPECT_GT(red, 50);
    EXPECT_GT(green, 50);
    // The one character outside the colour tags is the space, so no pixel may show both red and
    // green strongly.
    EXPECT_EQ(white, 0);
    colours.SetRichText(false);  // the tags are then shown as text, in the label's own colour
    frame = scene.Frame();
    red = 0;
    white = 0;
    // With its tags shown the text is far longer, so the whole frame is counted instead of the
    // area around the box.
    for (int y = 0; y < 960; ++y) {
        for (int x = 0; x < 540; ++x) {
            Rgba8 p = frame.At(x, y);
            red += p.r > 200 && p.g < 40 ? 1 : 0;
            white += p.r > 200 && p.g > 200 && p.b > 200 ? 1 : 0;
        }
    }
    EXPECT_EQ(red, 0);
    EXPECT_GT(white, 100);
    colours.GetGameObject().Destroy();

    Label& small = MakeLabel("Hi");
    Label& big = MakeLabel("<size=120>Hi</size>", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 500}, {600, 300}});
    big.SetRichText(true);
    frame = scene.Frame();
    // The big label sits 500 units, or 250 pixels, above the centre, so its box covers rows
    // 155..305. The small one's box covers rows 430..530, and row 400 separates the two.
    Ink smallInk = InkOf(frame, 0, 400, 540, 960);
    Ink bigInk = InkOf(frame, 0, 0, 540, 400);
    // The same letters at size 120 and at the default 60 give a ratio of 2.
    EXPECT_NEAR(static_cast<double>(bigInk.Height()) / smallInk.Height(), 2.0, 0.25);
    small.GetGameObject().Destroy();
    big.GetGameObject().Destroy();

    Label& regular = MakeLabel("Bush");
    Label& bold = MakeLabel("<b>Bush</b>", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 500}, {600, 200}});
    bold.SetRichText(true);
    frame = scene.Frame();
    // Both labels have the same letters and size, so the extra ink comes from the bold strokes.
    // Multiplying before dividing keeps the integer limit close: 1001 regular pixels ask for more
    // than 1251.
    EXPECT_GT(InkOf(frame, 0, 0, 540, 400).count, InkOf(frame, 0, 400, 540, 960).count * 5 / 4);
    regular.GetGameObject().Destroy();
    bold.GetGameObject().Destroy();
}

TEST_F(LabelFixture, LongTextWrapsAtTheRectangleWidthUnlessWrappingIsOff)
{
    Label& label = MakeLabel("draw a fence between two walls to keep the zombies away");
    label.SetFontSize(40);
    Ink wrapped = InkOf(scene.Frame());
    // The box is 600 units wide, which is 300 pixels.
    EXPECT_LE(wrapped.Width(), 300);
    EXPECT_GT(wrapped.Height(), 60);  // several lines of about 20 pixels each
    label.SetWrap(false);
    Ink single = InkOf(scene.Frame());
    EXPECT_LT(single.Height(), 30);
    EXPECT_GT(single.Width(), 300);  // one line overflows the rectangle

    label.SetText("Supercalifragilisticexpialidocious");  // one word wider than the box breaks inside it
    label.SetWrap(true);
    Ink broken = InkOf(scene.Frame());
    EXPECT_LE(broken.Width(), 300);
    // An unwrapped line at this font size stayed under 30 pixels above, so a greater height means
    // the word was split over lines.
    EXPECT_GT(broken.Height(), 30);
}

TEST_F(LabelFixture, AlignmentPlacesTheTextAgainstTheChosenEdges)
{
    Label& label = MakeLabel("Ok");
    label.SetAlign(Render::TextAlign::Left);
    label.SetVerticalAlign(VerticalAlign::Top);
    Ink topLeft = InkOf(scene.Frame());
    // The box begins at column 120 and row 430, so the limits leave 10 and 15 pixels for blank
    // space around the glyphs.
    EXPECT_LT(topLeft.left, 130);
    EXPECT_LT(topLeft.top, 445);
    label.SetAlign(Render::TextAlign::Right);
    label.SetVerticalAlign(VerticalAlign::Bottom);
    Ink bottomRight = InkOf(scene.Frame());
    // The box ends before column 420 and row 530, so the ink must come within about 15 and 20
    // pixels of those edges.
    EXPECT_GT(bottomRight.right, 405);
    EXPECT_GT(bottomRight.bottom, 510);
    // Both alignments are set before each frame, and the two changes together cost one raster, so
    // two frames make 2.
    EXPECT_EQ(label.RasterizeCount(), 2);
}

TEST_F(LabelFixture, TemplatesNameLabelsAndRichLabels)
{
    // Plain and Rich hold the same text, so the type name alone decides whether its tags are read.
    // Both types are then looked up as Label.
    auto objectTemplate = ObjectTemplate::Parse(R"({"name": "Texts", "components": [{"type": "RectTransform"}],
        "children": [
          {"name": "Plain", "components": [{"type": "Label", "text": "<b>x</b>", "fontSize": 48, "align": "left",
                                            "verticalAlign": "bottom", "wrap": false, "color": "#ff0000", "italic": true}]},
          {"name": "Rich", "components": [{"type": "RichLabel", "text": "<b>x</b>", "lineSpacing": 1.5}]},
          {"name": "Bad", "components": [{"type": "Label", "align": "sideways"}]}]})",
                                                "Texts");
    ObjectRef root = scene.Runtime().Instantiate(objectTemplate, &canvas->GetGameObject());
    auto* plain = root->FindChild("Plain")->GetComponent<Label>();
    auto* rich = root->FindChild("Rich")->GetComponent<Label>();
    auto* bad = root->FindChild("Bad")->GetComponent<Label>();
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(rich, nullptr);
    ASSERT_NE(bad, nullptr);
    EXPECT_FALSE(plain->RichText());
    EXPECT_TRUE(rich->RichText());
    EXPECT_EQ(plain->FontSize(), 48);
    EXPECT_EQ(plain->Align(), Render::TextAlign::Left);
    EXPECT_EQ(plain->GetVerticalAlign(), VerticalAlign::Bottom);
    EXPECT_FALSE(plain->Wrap());
    EXPECT_TRUE(plain->Italic());
    EXPECT_EQ(plain->GetColor(), (Color{1, 0, 0, 1}));
    // The template does not mention this, so false is the default for a label.
    EXPECT_FALSE(plain->IsRaycastTarget());
    EXPECT_EQ(rich->LineSpacing(), 1.5f);
    // An unknown alignment name neither fails the parse nor drops the component; the label ends up
    // centred.
    EXPECT_EQ(bad->Align(), Render::TextAlign::Center);
    // The child lists no RectTransform of its own, so it arrives together with the label.
    EXPECT_NE(plain->GetGameObject().GetComponent<RectTransform>(), nullptr);
}

} // namespace
