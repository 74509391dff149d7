/*
 * Checks the camera's mapping between world units and screen pixels, how it frames a rectangle,
 * and which camera a scene draws with. The first tests compare converted points with values worked
 * out from the screen size. The last one renders a frame and reads its pixels, so it covers the
 * path from the chosen camera to the picture.
 */
#include "RenderTestScene.hpp"

#include "engine/render/Camera.hpp"

#include <gtest/gtest.h>

using namespace Engine;
using namespace Engine::Render;

namespace {

struct ScreenCase {
    int width;
    int height;
};

class CameraFraming : public ::testing::TestWithParam<ScreenCase> {};

// The board as drawn: 8.5 x 10 world units, up to about 13 tall once perspective-corrected.
constexpr Vector2 kBoardMin{-0.125f, -0.125f};
constexpr Vector2 kBoardMax{8.375f, 12.9f};

TEST_P(CameraFraming, KeepsTheBoardInsideTheScreenCentredAndAsLargeAsFits)
{
    RenderTest::Scene scene;
    scene.Start(GetParam().width, GetParam().height);
    auto& camera = scene.Runtime().CreateObject("Camera")->AddComponent<Camera>();
    camera.FrameWorldRect(kBoardMin, kBoardMax);

    ScreenPoint low = camera.WorldToScreenPoint({kBoardMin.x, kBoardMin.y, 0});
    ScreenPoint high = camera.WorldToScreenPoint({kBoardMax.x, kBoardMax.y, 0});
    float w = static_cast<float>(GetParam().width);
    float h = static_cast<float>(GetParam().height);
    EXPECT_GE(low.x, -0.01f);
    EXPECT_GE(low.y, -0.01f);
    EXPECT_LE(high.x, w + 0.01f);
    EXPECT_LE(high.y, h + 0.01f);
    // Touches the screen's edges on at least one axis, and sits in the middle of the other.
    bool fillsWidth = std::abs(low.x) < 0.01f && std::abs(high.x - w) < 0.01f;
    bool fillsHeight = std::abs(low.y) < 0.01f && std::abs(high.y - h) < 0.01f;
    EXPECT_TRUE(fillsWidth || fillsHeight);
    // Equal margins on both sides make the two edges add up to the full width, whichever axis is
    // filled.
    EXPECT_NEAR(low.x + high.x, w, 0.01f);
    EXPECT_NEAR(low.y + high.y, h, 0.01f);
}

// Both outcomes occur. At 540 x 960 the width allows 540 / 8.5 = 63.5 pixels per unit and the
// height 960 / 13.025 = 73.7, so the width decides. On the wide and square screens the height
// does.
INSTANTIATE_TEST_SUITE_P(Screens, CameraFraming,
                         ::testing::Values(ScreenCase{540, 960}, ScreenCase{1080, 2340}, ScreenCase{960, 540},
                                           ScreenCase{600, 600}));

TEST(Camera, ScreenYGrowsUpwardsAndConversionsAreInverse)
{
    RenderTest::Scene scene;
    scene.Start();
    ObjectRef object = scene.Runtime().CreateObject("Camera");
    object->GetTransform().SetPosition({4, 5, -10});
    auto& camera = object->AddComponent<Camera>();
    camera.SetOrthographicSize(8);

    // The orthographic size is half the visible height: 960 pixels over 16 units give 60.
    EXPECT_EQ(camera.PixelsPerUnit(), 60.0f);
    ScreenPoint center = camera.WorldToScreenPoint({4, 5, 0});
    EXPECT_NEAR(center.x, 270, 1e-3);
    EXPECT_NEAR(center.y, 480, 1e-3);
    ScreenPoint above = camera.WorldToScreenPoint({4, 6, 0});
    EXPECT_NEAR(above.y, 540, 1e-3);  // one unit up is 60 pixels up, measured from the bottom

    for (ScreenPoint p : {ScreenPoint{0, 0}, ScreenPoint{540, 960}, ScreenPoint{123.5f, 777.25f}}) {
        Vector3 world = camera.ScreenToWorldPoint(p);
        // The result lies on the plane z = 0, although the camera stands at z = -10.
        EXPECT_EQ(world.z, 0);
        ScreenPoint back = camera.WorldToScreenPoint(world);
        EXPECT_NEAR(back.x, p.x, 1e-3);
        EXPECT_NEAR(back.y, p.y, 1e-3);
    }
    Vector3 corner = camera.ScreenToWorldPoint({0, 0});
    // At 60 pixels per unit the screen is 9 units wide, so the left edge is 4.5 from the centre
    // and the corner is (-0.5, -3).
    EXPECT_NEAR(corner.x, 4 - 4.5f, 1e-4);
    EXPECT_NEAR(corner.y, 5 - 8, 1e-4);
}

TEST(Camera, TheMainCameraIsTheFirstActiveEnabledOneAndItsBackgroundClearsTheFrame)
{
    RenderTest::Scene scene;
    scene.Start();
    EXPECT_EQ(Camera::Main(scene.Runtime()), nullptr);
    auto& off = scene.Runtime().CreateObject("Off")->AddComponent<Camera>();
    // Both unusable cameras are made before the good one, so picking by order alone would return
    // the wrong one.
    off.SetEnabled(false);
    auto& hidden = scene.Runtime().CreateObject("Hidden")->AddComponent<Camera>();
    hidden.GetGameObject().SetActive(false);
    auto& main = scene.Runtime().CreateObject("Main")->AddComponent<Camera>();
    main.SetBackground({0, 0.5f, 1, 1});
    EXPECT_EQ(Camera::Main(scene.Runtime()), &main);

    FrameImage frame = scene.Frame();
    // A channel of 0.5 is 127.5 in bytes, so the tolerance absorbs the rounding. Two opposite
    // corners show that the clear covers the frame.
    EXPECT_TRUE(RenderTest::Near(frame.At(0, 0), Rgba8{0, 128, 255}, 2));
    EXPECT_TRUE(RenderTest::Near(frame.At(539, 959), Rgba8{0, 128, 255}, 2));
}

} // namespace
