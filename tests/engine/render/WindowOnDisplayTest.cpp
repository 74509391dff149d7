/*
 * Opens windows on a virtual X display and checks what the window manager and the screen make of
 * them: size, placement, size hints, fullscreen and the pixels shown. The fixture starts the
 * display and points the environment at it before a window is created. Sizes and pictures arrive
 * asynchronously, so the tests keep stepping a runtime, with short real pauses, until the state
 * they wait for appears or the attempts run out. The last test works without the fixture and
 * expects window creation to fail when there is no usable display.
 */
#include "RenderTestScene.hpp"

#include "common/display/XvfbDisplay.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/RenderComponents.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/render/Window.hpp"
#include "engine/runtime/Runtime.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include <unistd.h>

// The window on a real X server (Xvfb with a window manager), as players get it.

namespace {

using namespace Engine;
using namespace Engine::Render;
using namespace std::chrono_literals;

class WindowOnDisplay : public testing::Test {
protected:
    // The display member is already running when this body executes, so its name is known. The
    // other two variables are cleared because they could lead SDL to a Wayland session or to
    // another video driver. The changes hold for the whole process and are not undone afterwards.
    WindowOnDisplay()
    {
        setenv("DISPLAY", display.Name().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
    }

    // The runtime shares ownership of the window through AddSystem, which keeps the returned
    // reference valid after the local pointer is gone.
    Window& Open(WindowSettings settings)
    {
        auto window = std::make_shared<Window>(runtime, std::move(settings));
        runtime.AddSystem(window);
        return *window;
    }

    /// Runs frames (the window's events are pumped in each) until `done` or the timeout.
    bool StepUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s)
    {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            runtime.Step(1.0 / 60.0);
            if (done()) {
                return true;
            }
            usleep(10000);
        }
        return false;
    }

    // Declared before the runtime, so it is destroyed after it: windows held by the runtime go
    // while their X server is still there.
    TestDisplay::XvfbDisplay display{{.width = 1280, .height = 1024}};
    Runtime runtime;
};

// SetFullscreen returning true does not mean that the size has changed yet; the new size is seen
// only after further frames, hence the wait after each switch. The asked place fits the 1280 x
// 1024 screen (40 + 960 = 1000), so the window can first settle at its full size.
TEST_F(WindowOnDisplay, FullscreenFillsTheScreenAndLeavingItRestoresTheWindow)
{
    Window& window = Open({.width = 540, .height = 960, .position = ScreenPosition{100, 40}});
    ASSERT_TRUE(StepUntil([&] { return window.Width() == 540 && window.Height() == 960; }));
    EXPECT_FALSE(window.Fullscreen());

    ASSERT_TRUE(window.SetFullscreen(true));
    EXPECT_TRUE(StepUntil([&] { return window.Width() == 1280 && window.Height() == 1024; }))
        << window.Width() << " x " << window.Height();
    EXPECT_TRUE(window.Fullscreen());
    EXPECT_EQ(runtime.GetDevice().Screen().width, 1280);
    EXPECT_EQ(runtime.GetDevice().Screen().height, 1024);
    // The place to come back to is the window's, not the screen's.
    ASSERT_TRUE(window.NormalPlacement().has_value());
    EXPECT_EQ(window.NormalPlacement()->width, 540);
    EXPECT_EQ(window.NormalPlacement()->height, 960);

    ASSERT_TRUE(window.SetFullscreen(false));
    EXPECT_TRUE(StepUntil([&] { return window.Width() == 540 && window.Height() == 960; }))
        << window.Width() << " x " << window.Height();
    EXPECT_FALSE(window.Fullscreen());
}

// This window has had no windowed size to remember, so the normal placement must come from the
// settings: 600 x 800, although the first size reported is that of the screen.
TEST_F(WindowOnDisplay, AWindowStartedFullscreenRemembersTheSizeItWasAskedFor)
{
    Window& window = Open({.width = 600, .height = 800, .position = ScreenPosition{30, 30}, .fullscreen = true});
    EXPECT_TRUE(StepUntil([&] { return window.Width() == 1280 && window.Height() == 1024; }))
        << window.Width() << " x " << window.Height();
    ASSERT_TRUE(window.NormalPlacement().has_value());
    EXPECT_EQ(window.NormalPlacement()->width, 600);
    EXPECT_EQ(window.NormalPlacement()->height, 800);
    ASSERT_TRUE(window.SetFullscreen(false));
    EXPECT_TRUE(StepUntil([&] { return window.Width() == 600 && window.Height() == 800; }))
        << window.Width() << " x " << window.Height();
}

TEST_F(WindowOnDisplay, APlaceOffTheScreenIsBroughtBackWhole)
{
    struct Case {
        ScreenPosition asked;
        int width;
        int height;
    };
    // Too far right and down, too far left, and taller than the 1024-pixel screen. The last cannot
    // be cured by moving, so the height has to shrink.
    for (Case c : {Case{{5000, 4000}, 540, 960}, Case{{-3000, 10}, 540, 960}, Case{{10, 10}, 540, 3000}}) {
        SCOPED_TRACE(std::to_string(c.asked.x) + "," + std::to_string(c.asked.y) + " " + std::to_string(c.height));
        // Each case has a runtime of its own, shut down at the end of the pass. WaitForWindow
        // searches by process id, which is the same for all cases, so an earlier window must not
        // linger.
        Runtime own;
        auto window = std::make_shared<Window>(own, WindowSettings{.width = c.width, .height = c.height,
                                                                   .position = c.asked, .fitKeepsShape = false});
        own.AddSystem(window);
        std::optional<std::string> id = display.WaitForWindow(getpid());
        ASSERT_TRUE(id.has_value());
        // The window manager's frame arrives a few frames later; the whole frame must then be on the screen.
        auto whole = [&] {
            auto g = display.FramedGeometry(*id);
            return g && g->x >= 0 && g->y >= 0 && g->x + g->width <= 1280 && g->y + g->height <= 1024;
        };
        bool shown = false;
        for (int frame = 0; frame < 200 && !shown; ++frame) {
            own.Step(1.0 / 60.0);
            usleep(10000);
            // The first 41 frames are not judged: before the window manager adds its frame, the
            // bare window may already fit and would pass too early. With 10 ms pauses the loop
            // gives up after about 2 seconds.
            shown = frame > 40 && whole();
        }
        auto g = display.FramedGeometry(*id);
        ASSERT_TRUE(g.has_value());
        EXPECT_TRUE(shown) << g->x << "," << g->y << " " << g->width << " x " << g->height;
        own.Shutdown();
    }
}

TEST_F(WindowOnDisplay, TheWindowManagerIsToldTheLeastSize)
{
    Open({.width = 540, .height = 960, .minWidth = 360, .minHeight = 640});
    // A few frames let the window and its properties reach the server before xprop reads them.
    runtime.RunFrames(3);
    std::optional<std::string> id = display.WaitForWindow(getpid());
    ASSERT_TRUE(id.has_value());
    // The window manager holds a resize by the player to the size hints the window sets.
    TestCommon::ProgramResult hints = display.Tool({"xprop", "-id", *id, "WM_NORMAL_HINTS"});
    ASSERT_EQ(hints.exitCode, 0);
    EXPECT_NE(hints.output.find("minimum size: 360 by 640"), std::string::npos) << hints.output;
}

TEST_F(WindowOnDisplay, WhatTheScreenShowsIsWhatAHeadlessFrameHolds)
{
    TestCommon::TempDir assets;
    std::ofstream(assets / "halves.svg") << RenderTest::HalvesSvg("#d9483b", "#a5d46a", 200, 100);
    // Builds the same scene in either runtime, so that a difference between the two images comes
    // from the way they are shown. Components are registered before the first one is added.
    auto build = [](Runtime& into) {
        Render::RegisterComponents(into.Components());
        // 0.15 * 255 is about 38 and 0.3 * 255 about 77, which is where the background colour (38,
        // 38, 77) in the checks comes from.
        into.CreateObject("Camera")->AddComponent<Camera>().SetBackground({0.15f, 0.15f, 0.3f, 1});
        auto sprite = into.CreateObject("Sprite");
        sprite->AddComponent<SpriteRenderer>().SetPicture("halves");
        sprite->GetTransform().SetLocalScale({2, 2, 1});
    };
    // Declared outside the block so that the picture outlives the headless runtime that made it.
    FrameImage pictured;
    {
        // The process has one video driver at a time: the headless frame is made and let go first.
        Runtime headless(RuntimeSettings{{assets.Path()}, {}, {}});
        auto surface = std::make_shared<Window>(headless, WindowSettings{.headless = true});
        headless.AddSystem(surface);
        build(headless);
        headless.Step(1.0 / 60.0);
        pictured = surface->LastFrame().value_or(FrameImage());
    }

    Runtime windowed(RuntimeSettings{{assets.Path()}, {}, {}});
    auto window = std::make_shared<Window>(windowed, WindowSettings{.width = 540, .height = 960});
    windowed.AddSystem(window);
    build(windowed);
    // Frames for the window manager to map the window and for the picture to reach the screen.
    for (int i = 0; i < 60; ++i) {
        windowed.Step(1.0 / 60.0);
        usleep(10000);
    }
    std::optional<std::string> id = display.WaitForWindow(getpid());
    ASSERT_TRUE(id.has_value());
    std::string error;
    std::optional<FrameImage> shown = display.Screenshot(*id, &error);
    ASSERT_TRUE(shown.has_value()) << error;
    TestDisplay::ImageDifference difference = TestDisplay::CompareImages(*shown, pictured);
    // Small deviations are allowed, but on average less than 3 levels per channel, and fewer than
    // one pixel in a hundred may count as different.
    EXPECT_LT(difference.meanChannel, 3.0);
    EXPECT_LT(difference.differingShare, 0.01);
    // Not a blank agreeing with a blank: both show the two halves and the background.
    EXPECT_TRUE(RenderTest::Near(shown->At(200, 480), Rgba8{0xd9, 0x48, 0x3b}, 12)) << RenderTest::Describe(shown->At(200, 480));
    EXPECT_TRUE(RenderTest::Near(shown->At(340, 480), Rgba8{0xa5, 0xd4, 0x6a}, 12)) << RenderTest::Describe(shown->At(340, 480));
    EXPECT_TRUE(RenderTest::Near(shown->At(20, 20), Rgba8{38, 38, 77}, 12)) << RenderTest::Describe(shown->At(20, 20));
    windowed.Shutdown();
}

TEST_F(WindowOnDisplay, AfterGoingFullscreenTheScreenShowsTheFrameAtTheNewSize)
{
    TestCommon::TempDir assets;
    std::ofstream(assets / "halves.svg") << RenderTest::HalvesSvg("#d9483b", "#a5d46a", 200, 100);
    Runtime windowed(RuntimeSettings{{assets.Path()}, {}, {}});
    auto window = std::make_shared<Window>(windowed, WindowSettings{.width = 540, .height = 960});
    windowed.AddSystem(window);
    Render::RegisterComponents(windowed.Components());
    windowed.CreateObject("Camera")->AddComponent<Camera>().SetBackground({0.15f, 0.15f, 0.3f, 1});
    windowed.CreateObject("Sprite")->AddComponent<SpriteRenderer>().SetPicture("halves");
    // The id is looked up once and serves both passes, as switching to fullscreen and back keeps
    // the same X window.
    std::optional<std::string> id = display.WaitForWindow(getpid());
    ASSERT_TRUE(id.has_value());
    // Steps the local runtime, which the fixture's StepUntil does not reach. It reports no failure
    // when 600 frames pass without the size arriving; the size checks after the call do that.
    auto stepUntil = [&](int width, int height) {
        for (int i = 0; i < 600; ++i) {
            windowed.Step(1.0 / 60.0);
            usleep(10000);
            if (window->Width() == width && window->Height() == height) {
                break;
            }
        }
        // Frames for the picture of the new size to reach the screen.
        for (int i = 0; i < 20; ++i) {
            windowed.Step(1.0 / 60.0);
            usleep(10000);
        }
    };
    struct Case {
        bool fullscreen;
        int width;
        int height;
    };
    // The order matters: the second pass leaves the fullscreen state that the first one entered.
    for (Case c : {Case{true, 1280, 1024}, Case{false, 540, 960}}) {
        SCOPED_TRACE(c.fullscreen ? "fullscreen" : "back in the window");
        ASSERT_TRUE(window->SetFullscreen(c.fullscreen));
        stepUntil(c.width, c.height);
        ASSERT_EQ(window->Width(), c.width);
        std::string error;
        std::optional<FrameImage> shown = display.Screenshot(*id, &error);
        ASSERT_TRUE(shown.has_value()) << error;
        ASSERT_EQ(shown->Width(), c.width);
        ASSERT_EQ(shown->Height(), c.height);
        // The whole of it drawn: the background in every corner, the picture in the middle.
        const Rgba8 background{38, 38, 77};
        // Points 5 pixels in from each corner catch a frame still drawn at the old size: one of
        // 540 x 960 would not reach (1275, 1019) on the full screen.
        for (auto [x, y] : {std::pair{5, 5}, std::pair{c.width - 5, 5}, std::pair{5, c.height - 5},
                            std::pair{c.width - 5, c.height - 5}}) {
            EXPECT_TRUE(RenderTest::Near(shown->At(x, y), background, 12)) << x << "," << y << " "
                                                                           << RenderTest::Describe(shown->At(x, y));
        }
        const auto [middleX, middleY] = std::pair{c.width / 2, c.height / 2};
        // The two halves meet at the centre, so 10 pixels to either side is enough to tell them
        // apart: x = 630 and 650 on the full screen.
        EXPECT_TRUE(RenderTest::Near(shown->At(middleX - 10, middleY), Rgba8{0xd9, 0x48, 0x3b}, 12))
            << RenderTest::Describe(shown->At(middleX - 10, middleY));
        EXPECT_TRUE(RenderTest::Near(shown->At(middleX + 10, middleY), Rgba8{0xa5, 0xd4, 0x6a}, 12))
            << RenderTest::Describe(shown->At(middleX + 10, middleY));
    }
    windowed.Shutdown();
}

// An empty DISPLAY must be reported just like an unset one, while a name that leads to no server
// gets a message quoting it.
TEST(WindowWithoutDisplay, SaysThatThereIsNoneInsteadOfRunningInvisibly)
{
    struct Case {
        const char* display;
        const char* expected;
    };
    // A display number no server has (Xvfb's lock files name those in use).
    std::string unused = ":4093";
    // An X server keeps the local socket of display N at this path with N at its end, so an
    // existing file would mean that the number is taken and the third case proves nothing.
    ASSERT_FALSE(std::filesystem::exists("/tmp/.X11-unix/X4093"));
    for (Case c : {Case{nullptr, "neither WAYLAND_DISPLAY nor DISPLAY is set"},
                   Case{"", "neither WAYLAND_DISPLAY nor DISPLAY is set"},
                   Case{unused.c_str(), "the X display :4093 cannot be opened"}}) {
        SCOPED_TRACE(c.display != nullptr ? c.display : "unset");
        // Cleared in every pass, as a video driver named here could let a window be made without
        // any display, and earlier tests in the process leave DISPLAY set.
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("WAYLAND_DISPLAY");
        if (c.display != nullptr) {
            setenv("DISPLAY", c.display, 1);
        } else {
            unsetenv("DISPLAY");
        }
        Runtime runtime;
        try {
            // The error has to come from the constructor itself, so the environment is prepared
            // before this point. An exception of another type is not caught here and fails the
            // test.
            Window window(runtime, {});
            ADD_FAILURE() << "a window was made without a display";
        } catch (const NoDisplayError& error) {
            EXPECT_NE(std::string(error.what()).find(c.expected), std::string::npos) << error.what();
        }
    }
}

} // namespace
