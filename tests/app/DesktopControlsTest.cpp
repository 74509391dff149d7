/*
 * Drives DesktopControls with injected keys and watches the runtime and the window. Game puts a
 * runtime, the presentation and the controls together over a given data folder. Headless tests
 * need a single frame per key, while the tests on a virtual X display step until the window has
 * reached the expected size. What was stored is checked by opening the preferences file anew after
 * Shutdown.
 */
#include "app/DesktopControls.hpp"

#include "common/TempDir.hpp"
#include "common/display/XvfbDisplay.hpp"
#include "engine/render/Window.hpp"
#include "engine/runtime/Console.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/ui/Presentation.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;

struct Game {
    explicit Game(const std::filesystem::path& data, bool headless)
        : runtime(Engine::RuntimeSettings{.dataDir = data})
    {
        Engine::UI::Presentation added =
            Engine::UI::AddPresentation(runtime, {.headless = headless, .position = Engine::Render::ScreenPosition{50, 60}});
        window = &added.window;
        input = &added.input;
        runtime.AddSystem(std::make_shared<DesktopControls>(runtime, added.window, added.input));
    }

    // Steps frames for up to 10 seconds of real time and looks at the condition after each one, so
    // at least one frame runs even if it already holds. The short sleep leaves the window system
    // time to react. A timeout only returns false; the caller has to assert on it.
    bool StepUntil(const std::function<bool()>& done)
    {
        auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            runtime.Step(1.0 / 60.0);
            if (done()) {
                return true;
            }
            usleep(10000);
        }
        return false;
    }

    Engine::Runtime runtime;
    Engine::Render::Window* window = nullptr;
    Engine::UI::InputSystem* input = nullptr;
};

TEST(DesktopControls, CtrlQQuitsAndOtherKeysDoNot)
{
    struct Case {
        const char* key;
        bool quits;
    };
    for (Case c : {Case{"Ctrl+Q", true}, Case{"Q", false}, Case{"Ctrl+Shift+Q", false}, Case{"Alt+Q", false},
                   Case{"Ctrl+W", false}, Case{"Escape", false}}) {
        SCOPED_TRACE(c.key);
        // Each key gets its own data folder and runtime, since a quit request from one case would
        // otherwise still stand in the next.
        TestCommon::TempDir data;
        Game game(data.Path(), true);
        game.input->InjectKeyDown(c.key);
        game.runtime.Step(1.0 / 60.0);
        EXPECT_EQ(game.runtime.QuitRequested(), c.quits);
        EXPECT_EQ(game.runtime.ExitCode(), 0);
    }
}

TEST(DesktopControls, HeadlessRunsHaveNoFullscreenAndStoreNoWindow)
{
    TestCommon::TempDir data;
    {
        Game game(data.Path(), true);
        game.input->InjectKeyDown("F11");
        game.runtime.Step(1.0 / 60.0);
        EXPECT_FALSE(game.window->Fullscreen());
        // The keys are looked up after Shutdown, because by then a run with a real window has
        // stored them.
        game.runtime.Shutdown();
        EXPECT_FALSE(game.runtime.Prefs().HasKey("WindowWidth"));
        EXPECT_FALSE(game.runtime.Prefs().HasKey("WindowFullscreen"));
    }
}

class DesktopControlsOnDisplay : public testing::Test {
protected:
    DesktopControlsOnDisplay()
    {
        // Must happen before a Game opens its window. The other two variables are cleared so that
        // SDL does not pick a different video driver than the one for this X display. The changes
        // stay in the process after the test.
        setenv("DISPLAY", display.Name().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
    }
    TestDisplay::XvfbDisplay display{{.width = 1280, .height = 1024}};
    TestCommon::TempDir data;
};

TEST_F(DesktopControlsOnDisplay, F11AndAltEnterToggleFullscreenAndTheWindowIsStoredForTheNextStart)
{
    for (const char* key : {"F11", "Alt+Return"}) {
        SCOPED_TRACE(key);
        Game game(data.Path(), false);
        // Waits for the normal size first, so that the key press toggles a window that is already
        // up.
        ASSERT_TRUE(game.StepUntil([&] { return game.window->Width() == 540; }));
        game.input->InjectKeyDown(key);
        EXPECT_TRUE(game.StepUntil([&] { return game.window->Width() == 1280 && game.window->Height() == 1024; }))
            << game.window->Width() << " x " << game.window->Height();
        EXPECT_TRUE(game.window->Fullscreen());
        game.input->InjectKeyDown(key);
        EXPECT_TRUE(game.StepUntil([&] { return game.window->Width() == 540 && game.window->Height() == 960; }))
            << game.window->Width() << " x " << game.window->Height();
        // A third press leaves the window fullscreen at Shutdown, so the checks below can tell the
        // normal size (540 x 960) from the fullscreen one (1280 x 1024).
        game.input->InjectKeyDown(key);
        EXPECT_TRUE(game.StepUntil([&] { return game.window->Fullscreen() && game.window->Width() == 1280; }));
        auto normal = game.window->NormalPlacement();
        ASSERT_TRUE(normal.has_value());
        game.runtime.Shutdown();

        Engine::Preferences stored(data.Path() / "prefs.json");
        // The default of -1 tells a missing key from a stored 0.
        EXPECT_EQ(stored.GetInt("WindowFullscreen", -1), 1);
        EXPECT_EQ(stored.GetInt("WindowWidth"), 540);
        EXPECT_EQ(stored.GetInt("WindowHeight"), 960);
        EXPECT_EQ(stored.GetInt("WindowX", -1), normal->x);
        EXPECT_EQ(stored.GetInt("WindowY", -1), normal->y);
        // Both keys share one data folder; without this the second round would start from the
        // fullscreen window stored by the first.
        std::filesystem::remove(data.Path() / "prefs.json");
    }
}

} // namespace
