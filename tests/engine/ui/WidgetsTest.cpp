/*
 * Runs interface widgets in a headless scene and checks their state together with the pixels they
 * produce. The tests start the scene, build a canvas by hand or from a template, advance frames of
 * a sixtieth of a second and then read values, pixels or a saved screenshot. The hand-built
 * canvases draw one unit as half a pixel, so expected pixel sizes are half the unit values. Rows
 * read with At start at the top, while layout and AtScreenPoint start at the lower left.
 */
#include "UITestScene.hpp"

#include "engine/render/RenderTweens.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/InputBlocker.hpp"
#include "engine/ui/Label.hpp"
#include "engine/ui/PointerSurface.hpp"
#include "engine/ui/Presentation.hpp"
#include "engine/ui/ProgressBar.hpp"
#include "engine/ui/ScrollList.hpp"
#include "engine/ui/UITweens.hpp"
#include "engine/ui/VerticalLayout.hpp"
#include "engine/runtime/ObjectTemplate.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace Engine;
using namespace Engine::UI;
using Engine::Render::FrameImage;
using Engine::Render::Rgba8;

namespace {

TEST(ProgressBar, TheFillCoversTheValuesShareOfTheBar)
{
    UITest::Scene scene;
    scene.Start();
    Canvas& canvas = scene.MakeCanvas();
    // 800 x 100 units (400 x 50 pixels from x = 70), filled in red from the left.
    GameObject& barObject = scene.MakeElement("Bar", canvas.GetGameObject(), {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {800, 100}});
    // The fill is anchored to the whole bar with a zero size delta, so its width follows its
    // anchors alone, and those are what the bar moves to show a value.
    Image& fill = scene.MakeImage("Fill", barObject, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {0, 0}}, {1, 0, 0, 1});
    auto& bar = barObject.AddComponent<ProgressBar>();
    bar.SetFill(&fill.Rect());
    std::vector<float> changes;
    bar.ValueChanged.Add([&changes](float v) { changes.push_back(v); });

    for (float value : {0.25f, 2.0f / 3.0f, 1.0f, 0.0f}) {
        bar.SetValue(value);
        FrameImage frame = scene.Frame();
        int red = 0;
        for (int x = 0; x < 540; ++x) {
            // Row 480 runs through the middle of the bar. A value of 2/3 should give about 266.7
            // red pixels, and the tolerance of 1.5 leaves room for the partly covered edge.
            red += frame.At(x, 480).r > 128 ? 1 : 0;
        }
        EXPECT_NEAR(red, 400 * value, 1.5) << value;
    }
    bar.SetValue(7);
    EXPECT_EQ(bar.Value(), 1);
    bar.SetValue(-1);
    EXPECT_EQ(bar.Value(), 0);
    bar.SetValue(std::nanf(""));
    EXPECT_EQ(bar.Value(), 0);
    // The loop reports four values, then 7 is clamped to 1 and -1 to 0, which makes six. The NaN
    // call has to leave the value at 0 and add no entry.
    EXPECT_EQ(changes, (std::vector<float>{0.25f, 2.0f / 3.0f, 1.0f, 0.0f, 1.0f, 0.0f}));
}

TEST(UITweens, AnimateElementsAndDieWithThem)
{
    UITest::Scene scene;
    scene.Start();
    Canvas& canvas = scene.MakeCanvas();
    Image& image = scene.MakeImage("Fence", canvas.GetGameObject(), {}, Color::White());
    auto& bar = scene.MakeElement("Bar", canvas.GetGameObject(), {}).AddComponent<ProgressBar>();
    std::vector<int> percents;
    TweenValue(bar, 0.66f, 1.0)->OnUpdate([&] { percents.push_back(static_cast<int>(std::floor(bar.Value() * 100))); });
    TweenAnchoredPositionY(image.Rect(), 115, 1.0);
    TweenSizeDelta(image.Rect(), {50, 50}, 1.0);
    Render::TweenAlpha(image, 0, 1.0);
    // This colour also ends at alpha 0, so it agrees with the alpha tween on the same image
    // whichever of them writes last.
    TweenColor(image, {1, 0, 0, 0}, 0.5)->SetEase(Ease::Linear);
    // Sixty steps of 1/60 second end the one-second tweens on the last step, which is why the
    // callback is expected 60 times, the final one at the end value.
    scene.Step(60);
    EXPECT_EQ(bar.Value(), 0.66f);
    EXPECT_EQ(percents.back(), 66);
    EXPECT_EQ(percents.size(), 60u);
    EXPECT_EQ(image.Rect().AnchoredPosition(), (Vector2{0, 115}));
    EXPECT_EQ(image.Rect().SizeDelta(), (Vector2{50, 50}));
    EXPECT_EQ(image.Alpha(), 0);

    auto move = TweenAnchoredPosition(image.Rect(), {300, 300}, 1.0);
    auto slide = TweenAnchoredPositionX(image.Rect(), 10, 1.0);
    // Five of 60 frames leave both tweens under way when their object is destroyed, so they have
    // to stop early, and move must not count as complete.
    scene.Step(5);
    image.GetGameObject().Destroy();
    scene.Step(5);
    EXPECT_FALSE(move->IsActive());
    EXPECT_FALSE(slide->IsActive());
    EXPECT_FALSE(move->IsComplete());
}

TEST(Templates, AnInterfaceTreeIsBuiltFromTemplateFields)
{
    UITest::Scene scene;
    scene.WriteText("ui/dot.svg", UITest::SolidSvg("#0000ff", 40, 20));
    scene.Start();
    // Component references are paths below the root, whose own name is left out: Bar/Fill and not
    // Screen/Bar/Fill. Bar names its fill before that child appears in the text.
    auto objectTemplate = ObjectTemplate::Parse(R"({"name": "Screen",
        "components": [{"type": "Canvas", "sortingOrder": 4},
                       {"type": "CanvasScaler", "referenceResolution": [720, 1280], "matchWidthOrHeight": 1}],
        "children": [
          {"name": "Blocker", "active": false, "components": [{"type": "InputBlocker"},
             {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}]},
          {"name": "Dot", "components": [{"type": "Image", "picture": "dot", "nativeSize": true, "color": "#ffffff80",
                                          "raycastTarget": false},
                                         {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0],
                                          "pivot": [0, 0], "anchoredPosition": [10, 20]}]},
          {"name": "Next", "components": [{"type": "Image"}, {"type": "Button", "interactable": false,
                                           "pressedColor": "#808080", "target": "Next"}]},
          {"name": "Bar", "components": [{"type": "ProgressBar", "value": 0.5, "fill": "Bar/Fill"}],
           "children": [{"name": "Fill", "components": [{"type": "Image"},
                          {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1]}]}]},
          {"name": "List", "components": [{"type": "ScrollList", "content": "List/Rows", "wheelStep": 50, "clip": false}],
           "children": [{"name": "Rows", "components": [{"type": "VerticalLayout", "spacing": 4, "paddingTop": 2}]}]},
          {"name": "Surface", "components": [{"type": "PointerSurface"}, {"type": "RectTransform"}]}]})",
                                                "Screen");
    ObjectRef screen = scene.Runtime().Instantiate(objectTemplate);
    ASSERT_TRUE(screen);
    auto* canvas = screen->GetComponent<Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->SortingOrder(), 4);
    // Matching 1 scales by height alone, so 960 pixels over 1280 units give 0.75.
    EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 960.0f / 1280.0f);
    EXPECT_FALSE(screen->FindChild("Blocker")->ActiveSelf());
    EXPECT_NE(screen->FindChild("Blocker")->GetComponent<InputBlocker>(), nullptr);

    auto* dot = screen->FindChild("Dot")->GetComponent<Image>();
    EXPECT_EQ(dot->Rect().Size(), (Vector2{40, 20}));
    EXPECT_EQ(dot->Rect().AnchoredPosition(), (Vector2{10, 20}));
    EXPECT_FALSE(dot->IsRaycastTarget());
    EXPECT_NEAR(dot->Alpha(), 128 / 255.0f, 1e-6);
    EXPECT_EQ(screen->FindChild("Dot")->Components().size(), 2u);  // the template's RectTransform, not a second one

    auto* next = screen->FindChild("Next")->GetComponent<Button>();
    EXPECT_FALSE(next->Interactable());
    EXPECT_EQ(next->TargetGraphic(), screen->FindChild("Next")->GetComponent<Image>());
    auto* bar = screen->FindChild("Bar")->GetComponent<ProgressBar>();
    EXPECT_EQ(bar->Value(), 0.5f);
    // A value of 0.5 moves the fill's right anchor from 1 to 0.5 and leaves the top anchor at 1.
    EXPECT_EQ(bar->Fill()->AnchorMax(), (Vector2{0.5f, 1}));
    auto* list = screen->FindChild("List")->GetComponent<ScrollList>();
    EXPECT_EQ(list->Content(), screen->FindByPath("List/Rows")->GetComponent<RectTransform>());
    EXPECT_EQ(list->WheelStep(), 50);
    EXPECT_FALSE(list->Clip());
    EXPECT_EQ(screen->FindByPath("List/Rows")->GetComponent<VerticalLayout>()->Spacing(), 4);
    EXPECT_FALSE(screen->FindChild("Surface")->GetComponent<PointerSurface>()->IsBoardSurface());

    // The picture is drawn half transparent at 30 x 15 pixels, 7.5 and 15 pixels from the lower-left corner.
    FrameImage frame = scene.Frame();
    // The dot spans 7.5 to 37.5 pixels across and 15 to 30 up, so the first point is inside and
    // the second above it. Blue at alpha 128/255 over black gives 128.
    EXPECT_TRUE(UITest::Near(frame.AtScreenPoint({20, 22}), Rgba8{0, 0, 128}));
    EXPECT_TRUE(UITest::Near(frame.AtScreenPoint({20, 40}), Rgba8{0, 0, 0}));
}

TEST(Presentation, AddsItsSystemsOnceAndWritesScreenshots)
{
    UITest::Scene scene;
    scene.Start();
    // The second call passes no size; it has to return the window and input that exist and not
    // make another pair.
    Presentation again = AddPresentation(scene.Runtime(), {.headless = true});
    EXPECT_EQ(&again.window, &scene.Window());
    EXPECT_EQ(&again.input, &scene.Input());
    EXPECT_TRUE(scene.Runtime().Components().Has("Image"));
    EXPECT_TRUE(scene.Runtime().Components().Has("SpriteRenderer"));

    Canvas& canvas = scene.MakeCanvas();
    scene.MakeImage("Block", canvas.GetGameObject(), {{0, 0}, {0, 0}, {0, 0}, {}, {200, 200}}, {0, 1, 0, 1});
    scene.Step(60);
    std::filesystem::path file = scene.Assets() / "out.png";
    ASSERT_TRUE(SaveScreenshot(scene.Runtime(), file));
    auto image = Render::FrameImage::Load(file);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->Width(), 540);
    EXPECT_EQ(image->Height(), 960);
    // The block is 200 units, so 100 pixels square in the lower left corner. Row 950 of 960
    // crosses it near the bottom; column 10 is inside and column 200 outside.
    EXPECT_EQ(image->At(10, 950), (Rgba8{0, 255, 0, 255}));
    EXPECT_EQ(image->At(200, 950), (Rgba8{0, 0, 0, 255}));

    Runtime windowless;
    EXPECT_FALSE(SaveScreenshot(windowless, file));
}

} // namespace

TEST(Image, TranslucentBoxesSharingAnEdgeCoverEveryPixelOnce)
{
    // Four half-opaque boxes around a fifth, at positions and sizes that fall between pixels: every pixel of
    // the screen is covered exactly once, so it shows one layer of the colour, with no darker seam and no gap.
    // The middle one is a picture, drawn by another path than the plain boxes around it.
    UITest::Scene scene;
    scene.WriteText("dim.svg", UITest::SolidSvg("#000000", 64, 64));
    scene.Start();
    Canvas& canvas = scene.MakeCanvas();
    const Engine::Color dim{0, 0, 0, 0.5f};
    GameObject& centre = scene.MakeElement("Centre", canvas.GetGameObject(), {{0, 0}, {0, 0}, {0.5f, 0.5f}, {}, {}});
    scene.MakeImage("Middle", centre, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {0, 0}}, dim).SetPicture("dim");
    // Left and Right are 6000 units taller than the centre and so take the corners, while Top and
    // Bottom are exactly as wide as it. Each box hangs from an edge of the centre, so neighbours
    // follow the same rectangle, and their reach of 3000 pixels goes past the screen.
    scene.MakeImage("Left", centre, {{0, 0}, {0, 1}, {1, 0.5f}, {}, {6000, 6000}}, dim);
    scene.MakeImage("Right", centre, {{1, 0}, {1, 1}, {0, 0.5f}, {}, {6000, 6000}}, dim);
    scene.MakeImage("Top", centre, {{0, 1}, {1, 1}, {0.5f, 0}, {}, {0, 6000}}, dim);
    scene.MakeImage("Bottom", centre, {{0, 0}, {1, 0}, {0.5f, 1}, {}, {0, 6000}}, dim);
    auto& rect = Engine::UI::RectTransform::Of(centre);
    for (float offset : {0.0f, 0.3f, 0.5f, 0.7f, 1.1f, 1.5f, 1.9f, 2.2f, 3.0f, 3.84f}) {
        // Units are half pixels, so offset 0 puts the left edge at (525.92 - 150) / 2 = 187.96
        // pixels. Width grows while height shrinks, which moves the edges to different fractions.
        rect.SetAnchoredPosition({525.92f + offset, 777 + offset});
        rect.SetSizeDelta({300 + offset, 299 - offset});
        FrameImage frame = scene.Frame();
        // This pixel lies under the Left box for every offset, as the centre starts near column
        // 188, and serves as the reference for the others.
        const Engine::Render::Rgba8 once = frame.At(10, 10);
        int off = 0;
        for (int y = 0; y < frame.Height(); ++y) {
            for (int x = 0; x < frame.Width(); ++x) {
                off += UITest::Near(frame.At(x, y), once, 2) ? 0 : 1;
            }
        }
        EXPECT_EQ(off, 0) << "offset " << offset << "; one layer is " << UITest::Describe(once);
    }
}
