/*
 * Checks how helpers on canvases fit the safe area, set the scaler's reference resolution, share a
 * camera and report screen changes. The fixture writes two templates to disk, restarts the world
 * and then fakes a phone screen by writing into the device's ScreenInfo. A test builds helpers
 * with Make, changes the screen with SetScreen and runs frames so that the helpers can notice.
 * Much of what is read comes through static calls, and it belongs to the current runtime, as the
 * test with two runtimes shows.
 */
#include "app/AppTestSupport.hpp"

#include "app/screens/SafeScreenHelper.hpp"
#include "engine/render/Camera.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasScaler.hpp"
#include "engine/ui/RectTransform.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

namespace {

using Engine::ScreenOrientation;
using Engine::Vector2;

// The SafeArea child fills its parent through its anchors and keeps offsets of -20 and -10. The
// scaler starts at 720x1280, so a test that finds 1080x1920 knows the value was replaced.
constexpr const char* kWithSafeArea = R"({"name": "Ui",
    "components": [{"type": "Canvas"}, {"type": "CanvasScaler", "referenceResolution": [720, 1280]},
                   {"type": "SafeScreenHelper", "_safeAreaTransform": "SafeArea"}],
    "children": [{"name": "SafeArea", "components": [{"type": "RectTransform", "anchorMin": [0, 0],
                  "anchorMax": [1, 1], "sizeDelta": [-20, -10]}]}]})";
// No _safeAreaTransform here, so this helper has a canvas and a scaler to look after but no
// rectangle to fit.
constexpr const char* kWithoutSafeArea = R"({"name": "Plain",
    "components": [{"type": "Canvas"}, {"type": "CanvasScaler", "referenceResolution": [720, 1280]},
                   {"type": "SafeScreenHelper"}]})";

class SafeScreenFixture : public testing::Test {
protected:
    void SetUp() override
    {
        // The file's stem is the name that Make later passes to Instantiate.
        for (const auto& [name, text] : {std::pair{"Ui", kWithSafeArea}, std::pair{"Plain", kWithoutSafeArea}}) {
            std::filesystem::create_directories(world.AssetRoot() / "ui" / "test");
            std::ofstream(world.AssetRoot() / "ui" / "test" / (std::string(name) + ".template.json")) << text;
        }
        // The templates are on disk before the restart, and the screen is set after it, on the run
        // the tests will use.
        world.Restart();
        // The origin is at the bottom, so a safe height of 2260 on a screen of 2340 leaves 80
        // pixels free at the top.
        SetScreen(1080, 2340, {0, 0, 1080, 2260}, ScreenOrientation::Portrait);
    }

    // Stores the values and runs no frame; the caller does that. Orientation is not derived from
    // the size, so a test can turn the phone while width and height stay the same.
    void SetScreen(int width, int height, Engine::PixelRect safe, ScreenOrientation orientation)
    {
        Engine::ScreenInfo& screen = world.Runtime().GetDevice().Screen();
        screen.width = width;
        screen.height = height;
        screen.safeArea = safe;
        screen.orientation = orientation;
    }

    Engine::GameObject& Make(const char* name)
    {
        Engine::ObjectRef object = world.Runtime().Instantiate(name);
        // The console check covers all errors logged so far in the run, not just those of this
        // template. It throws because the function has to return a reference and has none to give
        // after a failure.
        if (!object || !world.Console().Texts(Engine::LogType::Error).empty()) {
            throw std::runtime_error(std::string("the template ") + name + " did not build cleanly");
        }
        return *object;
    }
    static Engine::UI::RectTransform& SafeArea(Engine::GameObject& ui)
    {
        Engine::GameObject* child = ui.FindChild("SafeArea");
        auto* rect = child != nullptr ? child->GetComponent<Engine::UI::RectTransform>() : nullptr;
        if (rect == nullptr) {
            throw std::runtime_error("the helper's object has no SafeArea rectangle");
        }
        return *rect;
    }

    AppTest::AppWorld world{{.scenes = false}};
};

TEST_F(SafeScreenFixture, APhoneNotchOfEightyPixelsMovesTheTopAnchor)
{
    Engine::GameObject& ui = Make("Ui");
    world.Frames(1);
    Engine::UI::RectTransform& safe = SafeArea(ui);
    EXPECT_EQ(safe.AnchorMin(), (Vector2{0, 0}));
    EXPECT_FLOAT_EQ(safe.AnchorMax().x, 1.0f);
    // The top anchor is the upper edge of the safe area over the screen height: 2260 / 2340 =
    // 0.9658. The bottom anchor stays 0 because the safe area starts at y 0.
    EXPECT_NEAR(safe.AnchorMax().y, 2260.0 / 2340.0, 1e-6);
    EXPECT_NEAR(safe.AnchorMax().y, 0.966, 5e-4);
    EXPECT_EQ(safe.SizeDelta(), (Vector2{-20, -10})) << "the offsets stay as the scene set them";
    EXPECT_EQ(ui.GetComponent<Engine::UI::CanvasScaler>()->ReferenceResolution(), (Vector2{1080, 1920}));
}

TEST_F(SafeScreenFixture, AHelperWithoutASafeAreaStillSetsTheReferenceResolution)
{
    Engine::GameObject& plain = Make("Plain");
    world.Frames(1);
    EXPECT_EQ(plain.GetComponent<Engine::UI::CanvasScaler>()->ReferenceResolution(), (Vector2{1080, 1920}));
    EXPECT_EQ(SafeScreenHelper::GetReferenceResolution(), (Vector2{1080, 1920}));
}

TEST_F(SafeScreenFixture, OnAPhoneASafeAreaChangeRefitsEveryHelperAndRotationOnlyTellsOfIt)
{
    // Phone rules make the helpers watch the safe area; under the desktop rules the change below
    // would go unnoticed.
    SafeScreenHelper::SetSimulatedPhone(world.Runtime(), true);
    Engine::GameObject& first = Make("Ui");
    Engine::GameObject& second = Make("Ui");
    world.Frames(1);
    int orientationChanges = 0;
    SafeScreenHelper::OnOrientationChange().Add([&] { ++orientationChanges; });

    // The safe area now runs from y 100 to 100 + 2140 = 2240, so the anchors become 100 / 2340 =
    // 0.0427 and 2240 / 2340 = 0.9573 on both helpers.
    SetScreen(1080, 2340, {0, 100, 1080, 2140}, ScreenOrientation::Portrait);
    world.Frames(1);
    for (Engine::GameObject* ui : {&first, &second}) {
        EXPECT_NEAR(SafeArea(*ui).AnchorMin().y, 100.0 / 2340.0, 1e-6);
        EXPECT_NEAR(SafeArea(*ui).AnchorMax().y, 2240.0 / 2340.0, 1e-6);
    }
    EXPECT_EQ(orientationChanges, 0);

    // Only the orientation differs from the call before, so the count can rise for no other
    // reason. Two frames pass and the count is 1: a turn is told once, not once per frame or per
    // helper.
    SetScreen(1080, 2340, {0, 100, 1080, 2140}, ScreenOrientation::LandscapeLeft);
    world.Frames(2);
    EXPECT_EQ(orientationChanges, 1);
    EXPECT_TRUE(SafeScreenHelper::IsLandscape());
    EXPECT_NEAR(SafeArea(first).AnchorMin().y, 100.0 / 2340.0, 1e-6);
}

TEST_F(SafeScreenFixture, OnDesktopAResolutionChangeIsReportedAndTheSafeAreaIsNotWatched)
{
    Engine::GameObject& ui = Make("Ui");
    world.Frames(1);
    int resolutionChanges = 0;
    SafeScreenHelper::OnResolutionChange().Add([&] { ++resolutionChanges; });

    // A refit would put the top anchor at 2000 / 2340 = 0.855; it has to stay at 0.966.
    SetScreen(1080, 2340, {0, 0, 1080, 2000}, ScreenOrientation::Portrait);
    world.Frames(1);
    EXPECT_NEAR(SafeArea(ui).AnchorMax().y, 2260.0 / 2340.0, 1e-6) << "desktop rules watch the resolution only";
    EXPECT_EQ(resolutionChanges, 0);

    SetScreen(1600, 900, {0, 0, 1600, 900}, ScreenOrientation::LandscapeLeft);
    world.Frames(2);
    EXPECT_EQ(resolutionChanges, 1);
    EXPECT_TRUE(SafeScreenHelper::IsLandscape());
    // The two frames after the first change gave one report, and this second change adds exactly
    // one more.
    SetScreen(900, 1600, {0, 0, 900, 1600}, ScreenOrientation::Portrait);
    world.Frames(1);
    EXPECT_EQ(resolutionChanges, 2);
    EXPECT_FALSE(SafeScreenHelper::IsLandscape());
}

TEST_F(SafeScreenFixture, TheWatchingMovesOnWhenTheFirstHelperGoes)
{
    Engine::GameObject& first = Make("Plain");
    Make("Plain");
    world.Frames(1);
    ASSERT_EQ(SafeScreenHelper::Helpers().size(), 2u);
    first.Destroy();
    world.Frames(1);
    ASSERT_EQ(SafeScreenHelper::Helpers().size(), 1u);
    int resolutionChanges = 0;
    // The handler is added after the first helper is gone, so the report counted below must come
    // from the one that is left.
    SafeScreenHelper::OnResolutionChange().Add([&] { ++resolutionChanges; });
    SetScreen(720, 1280, {0, 0, 720, 1280}, ScreenOrientation::Portrait);
    world.Frames(1);
    EXPECT_EQ(resolutionChanges, 1);
}

TEST_F(SafeScreenFixture, ACanvasThatHasACameraKeepsIt)
{
    Engine::GameObject& withCamera = Make("Plain");
    Engine::GameObject& withoutCamera = Make("Plain");
    auto& own = world.Runtime().CreateObject("OwnCamera")->AddComponent<Engine::Render::Camera>();
    auto& shared = world.Runtime().CreateObject("SharedCamera")->AddComponent<Engine::Render::Camera>();
    withCamera.GetComponent<Engine::UI::Canvas>()->SetWorldCamera(&own);

    // No frame runs in this test: the camera has to be set within this call and, for the later
    // canvas, while it is being built.
    SafeScreenHelper::SetAllCanvasCamera(&shared);
    EXPECT_EQ(withCamera.GetComponent<Engine::UI::Canvas>()->WorldCamera(), &own);
    EXPECT_EQ(withoutCamera.GetComponent<Engine::UI::Canvas>()->WorldCamera(), &shared);
    // A canvas made later gets the wanted camera too.
    Engine::GameObject& later = Make("Plain");
    EXPECT_EQ(later.GetComponent<Engine::UI::Canvas>()->WorldCamera(), &shared);
}

TEST_F(SafeScreenFixture, ANewReferenceResolutionReachesEveryScaler)
{
    Engine::GameObject& a = Make("Plain");
    Engine::GameObject& b = Make("Ui");
    world.Frames(1);
    // Read back without another frame, so the new value must reach the scalers within the call.
    SafeScreenHelper::SetAllReferenceResolutions({1242, 2688});
    EXPECT_EQ(a.GetComponent<Engine::UI::CanvasScaler>()->ReferenceResolution(), (Vector2{1242, 2688}));
    EXPECT_EQ(b.GetComponent<Engine::UI::CanvasScaler>()->ReferenceResolution(), (Vector2{1242, 2688}));
    EXPECT_EQ(SafeScreenHelper::GetReferenceResolution(), (Vector2{1242, 2688}));
}

TEST_F(SafeScreenFixture, SizesComeFromTheFirstCanvasAndTheFirstSafeArea)
{
    // With no helper alive the size is zero rather than an error.
    EXPECT_EQ(SafeScreenHelper::CanvasSize(), (Vector2{0, 0}));
    // The helper without a safe area is made first, so the canvas size is taken from one object
    // and the safe-area size has to come from the other.
    Engine::GameObject& plain = Make("Plain");
    Engine::GameObject& ui = Make("Ui");
    world.Frames(1);
    Vector2 canvas = plain.GetComponent<Engine::UI::Canvas>()->Size();
    EXPECT_EQ(SafeScreenHelper::CanvasSize(), canvas);
    EXPECT_EQ(SafeScreenHelper::SafeAreaSize(), SafeArea(ui).Size());
    // The safe area is lower than the canvas by the 80-pixel strip at the top and by the offset of
    // -10.
    EXPECT_LT(SafeScreenHelper::SafeAreaSize().y, canvas.y);
}

TEST_F(SafeScreenFixture, EachRuntimeHasHelpersAndSettingsOfItsOwn)
{
    Engine::GameObject& ui = Make("Ui");
    world.Frames(1);
    SafeScreenHelper::SetAllReferenceResolutions({1242, 2688});
    SafeScreenHelper::SetSimulatedPhone(world.Runtime(), true);
    int changes = 0;
    // Subscribed while the world's runtime is current, so the handler belongs to that runtime's
    // event.
    Engine::Subscription counting = SafeScreenHelper::OnOrientationChange().Subscribe([&] { ++changes; });
    {
        Engine::Runtime other;  // the current runtime while it lives, as a tool's second run would be
        EXPECT_EQ(SafeScreenHelper::GetReferenceResolution(), (Vector2{1080, 1920}));
        EXPECT_TRUE(SafeScreenHelper::Helpers().empty());
        EXPECT_FALSE(SafeScreenHelper::FollowsPhoneRules(other));
        EXPECT_FALSE(SafeScreenHelper::OnOrientationChange().HasHandlers());
        auto& helper = other.CreateObject("Canvas")->AddComponent<SafeScreenHelper>();
        EXPECT_EQ(SafeScreenHelper::Helpers(), std::vector<SafeScreenHelper*>{&helper});
        // Raised while the other runtime is current, so the world's handler must not hear it.
        SafeScreenHelper::OrientationChanged();
        EXPECT_EQ(changes, 0);
    }
    // The inner runtime has ended and the world's is current again, with its resolution, its
    // helper and its phone setting as they were.
    EXPECT_EQ(SafeScreenHelper::GetReferenceResolution(), (Vector2{1242, 2688}));
    ASSERT_EQ(SafeScreenHelper::Helpers().size(), 1u);
    EXPECT_EQ(&SafeScreenHelper::Helpers().front()->GetGameObject(), &ui);
    EXPECT_TRUE(SafeScreenHelper::FollowsPhoneRules(world.Runtime()));
    SafeScreenHelper::OrientationChanged();
    EXPECT_EQ(changes, 1);

    world.Restart();
    EXPECT_EQ(SafeScreenHelper::GetReferenceResolution(), (Vector2{1080, 1920})) << "a new run starts afresh";
    EXPECT_FALSE(SafeScreenHelper::FollowsPhoneRules(world.Runtime()));
    EXPECT_TRUE(SafeScreenHelper::Helpers().empty());
}

} // namespace
