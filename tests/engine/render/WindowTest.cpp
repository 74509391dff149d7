/*
 * Runs a render window inside a runtime and checks what it tells the runtime, what it draws and
 * what it hands back as images. Most tests build a scene, start it, create a camera and a sprite,
 * and then ask for a frame; the pixels, the device's screen data and the window's counters are
 * compared with worked-out values. The last test sets up its own runtime and window, because it
 * takes the path with a display instead of the headless one. A sprite shows up in a frame here
 * after a camera exists and its picture is set, so the tests do both before they call for the
 * frame.
 */
#include "RenderTestScene.hpp"

#include "engine/render/Camera.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/runtime/Component.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace Engine;
using namespace Engine::Render;

namespace {

// Writes down each focus and pause callback in the order it arrives. Comparing the whole list
// shows the order and also that no callback came twice.
struct AppProbe : Component {
    std::vector<std::string> calls;
    void OnApplicationFocus(bool hasFocus) override { calls.push_back(hasFocus ? "focus" : "blur"); }
    void OnApplicationPause(bool paused) override { calls.push_back(paused ? "pause" : "resume"); }
};

TEST(Window, HeadlessSurfaceKeepsTheDeviceScreenCurrent)
{
    struct Case {
        int width;
        int height;
        ScreenOrientation orientation;
    };
    // Portrait and landscape sizes are mixed so that the orientation has to follow from the size:
    // 800 x 480 is wider than high and must read as LandscapeLeft.
    for (Case c : {Case{540, 960, ScreenOrientation::Portrait}, Case{1080, 2340, ScreenOrientation::Portrait},
                   Case{800, 480, ScreenOrientation::LandscapeLeft}}) {
        RenderTest::Scene scene;
        scene.Start(c.width, c.height);
        const ScreenInfo& screen = scene.Runtime().GetDevice().Screen();
        EXPECT_TRUE(scene.Window().Headless());
        EXPECT_EQ(screen.width, c.width);
        EXPECT_EQ(screen.height, c.height);
        EXPECT_EQ(screen.orientation, c.orientation);
        // With no insets set, the safe area is the full screen with its origin at 0, 0. The casts
        // keep the braces free of a narrowing conversion from int to float.
        EXPECT_EQ(screen.safeArea, (PixelRect{0, 0, static_cast<float>(c.width), static_cast<float>(c.height)}));
        FrameImage frame = scene.Frame();
        EXPECT_EQ(frame.Width(), c.width);
        EXPECT_EQ(frame.Height(), c.height);
    }
}

TEST(Window, SimulatedSafeAreaInsetsShrinkTheSafeAreaFromTheLowerLeftCorner)
{
    RenderTest::Scene scene;
    scene.Start(1080, 2340);
    scene.Window().SetSafeAreaInsets({10, 80, 20, 30});
    // The insets are read as left, top, right and bottom, while the rectangle starts at the lower
    // left. So x is 10 and y is 30, the width is 1080 - 10 - 20 = 1050 and the height is 2340 - 80
    // - 30 = 2230.
    EXPECT_EQ(scene.Runtime().GetDevice().Screen().safeArea, (PixelRect{10, 30, 1050, 2230}));
    // Drawing a frame must not put the full-screen safe area back over the simulated one.
    scene.Frame();
    EXPECT_EQ(scene.Runtime().GetDevice().Screen().safeArea, (PixelRect{10, 30, 1050, 2230}));
    // A negative inset counts as zero, so the area does not grow past the screen. The call
    // replaces all four earlier insets, which is why the full 1080 x 2340 comes back.
    scene.Window().SetSafeAreaInsets({-5, 0, 0, 0});
    EXPECT_EQ(scene.Runtime().GetDevice().Screen().safeArea, (PixelRect{0, 0, 1080, 2340}));
}

TEST(Window, PlatformNoticesReachTheRuntime)
{
    RenderTest::Scene scene;
    scene.Start();
    auto& probe = scene.Runtime().CreateObject("Probe")->AddComponent<AppProbe>();
    Window& window = scene.Window();
    window.Notify(WindowNotice::FocusLost);
    // A repeated notice changes nothing: the list below holds a single "blur" for the two calls.
    window.Notify(WindowNotice::FocusLost);
    EXPECT_FALSE(scene.Runtime().HasFocus());
    window.Notify(WindowNotice::Minimized);
    EXPECT_TRUE(scene.Runtime().IsPaused());
    window.Notify(WindowNotice::Restored);
    window.Notify(WindowNotice::FocusGained);
    EXPECT_FALSE(scene.Runtime().IsPaused());
    EXPECT_TRUE(scene.Runtime().HasFocus());
    // Pausing and focus are tracked apart. Minimized and Restored give "pause" and "resume", and
    // the focus comes back with its own notice afterwards.
    EXPECT_EQ(probe.calls, (std::vector<std::string>{"blur", "pause", "resume", "focus"}));
    EXPECT_FALSE(scene.Runtime().QuitRequested());
    // A close request raises the quit flag and leaves the exit code at 0, the value of a normal
    // end.
    window.Notify(WindowNotice::CloseRequested);
    EXPECT_TRUE(scene.Runtime().QuitRequested());
    EXPECT_EQ(scene.Runtime().ExitCode(), 0);
}

TEST(Window, ScreenshotsHoldTheLastFrameAndAreWrittenAsPng)
{
    RenderTest::Scene scene;
    scene.WriteText("red.svg", RenderTest::SolidSvg("#ff0000"));
    scene.Start();
    // Before the first frame there is nothing to hand out, so the getter is empty and saving
    // answers false instead of throwing.
    EXPECT_FALSE(scene.Window().LastFrame().has_value());
    EXPECT_FALSE(scene.Window().SaveScreenshot(scene.Assets() / "early.png"));

    scene.Runtime().CreateObject("Camera")->AddComponent<Camera>();
    ObjectRef object = scene.Runtime().CreateObject("Sprite");
    object->AddComponent<SpriteRenderer>().SetPicture("red");
    FrameImage frame = scene.Frame();

    std::filesystem::path file = scene.Assets() / "shot.png";
    ASSERT_TRUE(scene.Window().SaveScreenshot(file));
    auto loaded = FrameImage::Load(file);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->Width(), 540);
    EXPECT_EQ(loaded->Height(), 960);
    // Samples the centre, two opposite corners and one more point. In a 540 x 960 image the last
    // valid pixel is 539, 959, so a file that is shifted or flipped has little chance to pass
    // where the colours differ.
    for (auto [x, y] : {std::pair{270, 480}, std::pair{0, 0}, std::pair{539, 959}, std::pair{300, 460}}) {
        EXPECT_EQ(loaded->At(x, y), frame.At(x, y));
    }
    // Comparing the file with the frame would also pass if both were blank, so the centre is
    // checked against the sprite's own colour.
    EXPECT_EQ(loaded->At(270, 480), (Rgba8{255, 0, 0, 255}));
    // A folder that does not exist makes the save answer false; the caller has to check the
    // result.
    EXPECT_FALSE(scene.Window().SaveScreenshot(scene.Assets() / "no-such-dir" / "shot.png"));
}

TEST(Window, UnusableSizesAreRefusedWithAClearError)
{
    Runtime runtime;
    // Each pair is wrong in one way: a zero width, a negative height, and a width that is too
    // large although the height is fine.
    for (auto [w, h] : {std::pair{0, 960}, std::pair{540, -1}, std::pair{100000, 100}}) {
        try {
            Window window(runtime, {.headless = true, .width = w, .height = h});
            // Reached when the constructor did not throw. ADD_FAILURE does not leave the test, so
            // the remaining sizes are still tried.
            ADD_FAILURE() << "a window of " << w << " x " << h << " was made";
        } catch (const PresentationError& error) {
            // Looks for a part of the message, so the rest of its wording may change. Another
            // exception type is not caught here and fails the test.
            EXPECT_NE(std::string(error.what()).find("not usable"), std::string::npos);
        }
    }
}

TEST(Window, SpritesThatOutliveTheWindowReleaseNothingTwice)
{
    RenderTest::Scene scene;
    scene.WriteText("red.svg", RenderTest::SolidSvg("#ff0000"));
    scene.Start();
    scene.Runtime().CreateObject("Camera")->AddComponent<Camera>();
    scene.Runtime().CreateObject("Sprite")->AddComponent<SpriteRenderer>().SetPicture("red");
    scene.Frame();
    // The sprite has been drawn once by now, so the shutdown happens with its picture in use. The
    // scene still gives access to the window afterwards, but the kept frame is gone.
    scene.Runtime().Shutdown();
    EXPECT_FALSE(scene.Window().LastFrame().has_value());
    scene.Runtime().Step(1.0 / 60.0);  // frames after the shutdown draw nothing and do not fail
}

TEST(Window, AFrameEqualToTheOneShownIsNotDrawnAgain)
{
    // Skipping has to work the same whichever way the sprites are blended, so the whole scenario
    // runs once for each setting.
    for (bool ownBlending : {true, false}) {
        SCOPED_TRACE(ownBlending ? "own blending" : "SDL's texture paths");
        RenderTest::Scene scene;
        scene.WriteText("white.svg", RenderTest::SolidSvg("#ffffff"));
        scene.StartWith({.ownSoftwareBlending = ownBlending, .skipUnchangedFrames = true});
        auto& camera = scene.Runtime().CreateObject("Camera")->AddComponent<Camera>();
        camera.SetBackground({0, 0, 0, 1});
        auto sprite = scene.Runtime().CreateObject("Sprite");
        auto& renderer = sprite->AddComponent<SpriteRenderer>();
        renderer.SetPicture("white");
        renderer.SetColor({1, 0, 0, 1});
        scene.Frame();
        FrameImage still = scene.Frame();
        // Both frames are counted, but the second equals the first and is not shown, so the
        // counters read 2 and 1.
        EXPECT_EQ(scene.Window().Stats().frames, 2);
        EXPECT_EQ(scene.Window().Stats().framesShown, 1);
        // The surface keeps what was shown: the frame that was not drawn still reads as the scene.
        EXPECT_TRUE(RenderTest::Near(still.At(270, 480), Rgba8{255, 0, 0}));

        // One edit to the scene, with the pixel at which it shows and the colour expected there.
        struct Change {
            const char* what;
            std::function<void()> make;
            int x;
            int y;
            Rgba8 expected;
        };
        // The edits add up, so their order matters. The tint turns the centre blue, the move then
        // takes the sprite away and uncovers the black background, and the last edit is read near
        // the corner. A tint after the move would not show at the centre.
        std::vector<Change> changes = {
            {"tint", [&] { renderer.SetColor({0, 0, 1, 1}); }, 270, 480, {0, 0, 255}},
            {"position", [&] { sprite->GetTransform().SetPosition({3, 0, 0}); }, 270, 480, {0, 0, 0}},
            {"background", [&] { camera.SetBackground({0, 1, 0, 1}); }, 10, 10, {0, 255, 0}},
        };
        for (const Change& change : changes) {
            SCOPED_TRACE(change.what);
            // Taken before the edit, so that each edit is judged by the difference and not by how
            // many came before it.
            std::int64_t shown = scene.Window().Stats().framesShown;
            change.make();
            FrameImage frame = scene.Frame();
            EXPECT_EQ(scene.Window().Stats().framesShown, shown + 1);
            EXPECT_TRUE(RenderTest::Near(frame.At(change.x, change.y), change.expected))
                << RenderTest::Describe(frame.At(change.x, change.y));
            scene.Frame();
            EXPECT_EQ(scene.Window().Stats().framesShown, shown + 1) << "the frame after the change is the same";
        }
    }
}

} // namespace

namespace {

TEST(Window, AWindowOnTheDummyDisplayPresentsFramesAndKeepsThemOnlyWhenAsked)
{
    // Test runs have no display: SDL's dummy video driver stands in for one, so the windowed path runs.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // This scene is not started; it supplies the asset folder and the picture file for the two
    // runtimes made below.
    RenderTest::Scene scene;
    scene.WriteText("red.svg", RenderTest::SolidSvg("#ff0000"));
    Runtime runtime(RuntimeSettings{{scene.Assets()}, {}, {}});
    // The size is left at its default, which the checks below expect to be 540 x 960.
    auto window = std::make_shared<Window>(runtime, WindowSettings{.headless = false, .keepLastFrame = true});
    runtime.AddSystem(window);
    EXPECT_FALSE(window->Headless());
    EXPECT_EQ(runtime.GetDevice().Screen().width, 540);
    EXPECT_EQ(runtime.GetDevice().Screen().height, 960);
    runtime.CreateObject("Camera")->AddComponent<Camera>();
    runtime.CreateObject("Sprite")->AddComponent<SpriteRenderer>().SetPicture("red");
    runtime.RunFrames(2);
    auto frame = window->LastFrame();
    ASSERT_TRUE(frame.has_value());
    EXPECT_TRUE(RenderTest::Near(frame->At(270, 480), Rgba8{255, 0, 0}));
    // A point near the corner must stay black. Together with the red centre this shows that the
    // sprite was drawn in its place and did not fill the window.
    EXPECT_TRUE(RenderTest::Near(frame->At(10, 10), Rgba8{0, 0, 0}));
    EXPECT_EQ(window->Stats().frames, 2);
    runtime.Shutdown();

    // The second runtime differs in that keepLastFrame is not asked for. A frame is stepped all
    // the same, yet there is no image to read and therefore none to save.
    Runtime forgetful(RuntimeSettings{{scene.Assets()}, {}, {}});
    auto plain = std::make_shared<Window>(forgetful, WindowSettings{.headless = false});
    forgetful.AddSystem(plain);
    forgetful.Step(1.0 / 60.0);
    EXPECT_FALSE(plain->LastFrame().has_value());
    EXPECT_FALSE(plain->SaveScreenshot(scene.Assets() / "shot.png"));
}

} // namespace
