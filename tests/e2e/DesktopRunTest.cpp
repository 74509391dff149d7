/*
 * Runs the game as a separate process and judges it by exit code, output, screenshots and the
 * files it leaves behind. Free helpers build the command line and environment; the DesktopWindow
 * fixture adds a virtual X display on which windows can be found, sent keys and photographed.
 * State and preference files are read after the game has exited, since they are written as it
 * stops. The last test installs the build into a temporary prefix and runs that copy.
 */
#include "common/ChildProcess.hpp"
#include "common/TempDir.hpp"
#include "common/TestPaths.hpp"
#include "common/display/XvfbDisplay.hpp"
#include "engine/render/FrameImage.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// The game as a desktop player gets it: a real window on an X server with a window manager, real key
// presses, the installed program; and what it says when the machine has no display or no sound card.

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Environment = std::map<std::string, std::optional<std::string>>;

// Exceptions are turned off in the parser, so a missing or malformed file yields a discarded
// value; is_object() is false for it.
nlohmann::json ReadJson(const fs::path& file)
{
    std::ifstream in(file);
    return nlohmann::json::parse(in, nullptr, false);
}

// A final newline adds no extra entry, so "a\n" is one line, but an empty line in the middle
// counts. The tests that expect one line of output depend on this.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Counts lines, not occurrences: a line that holds the part twice adds one.
int CountContaining(const std::string& text, const std::string& part)
{
    int count = 0;
    for (const std::string& line : Lines(text)) {
        count += line.find(part) != std::string::npos ? 1 : 0;
    }
    return count;
}

/// The local statistics sink is not running in these tests: the game's requests go to a closed port.
Environment Quiet(Environment environment = {})
{
    // emplace leaves an existing key alone, so a value the caller has set wins over these
    // defaults.
    environment.emplace("FENCELINE_STATS_URL", "http://127.0.0.1:9/event");
    environment.emplace("FENCELINE_FLOGS_URL", "http://127.0.0.1:9/addlog");
    environment.emplace("LC_ALL", "en_US.UTF-8");
    return environment;
}

// The program goes in front of the arguments as argv[0]. The run has 120 seconds to finish.
TestCommon::ProgramResult RunGame(const std::string& program, std::vector<std::string> arguments,
                                  Environment environment)
{
    arguments.insert(arguments.begin(), program);
    return TestCommon::RunProgram({.argv = arguments, .environment = Quiet(std::move(environment))}, 120s);
}

TEST(DesktopRun, WithoutADisplayTheGameSaysSoInOneLineNamingHeadless)
{
    TestCommon::TempDir data;
    struct Case {
        const char* name;
        std::optional<std::string> display;
        const char* expected;
    };
    for (const Case& c : {Case{"no display named", std::nullopt, "neither WAYLAND_DISPLAY nor DISPLAY is set"},
                          Case{"a display no server has", ":4094", "the X display :4094 cannot be opened"}}) {
        SCOPED_TRACE(c.name);
        // An X server numbered 4094 would have its socket here; the second case means nothing if
        // one is running.
        ASSERT_FALSE(fs::exists("/tmp/.X11-unix/X4094"));
        // Clearing XDG_RUNTIME_DIR matters as well: without WAYLAND_DISPLAY a Wayland client tries
        // the default socket in that directory and could still reach the desktop of whoever runs
        // the tests.
        TestCommon::ProgramResult run =
            RunGame(FENCELINE_GAME, {"--data-dir", data.Path().string()},
                    {{"DISPLAY", c.display}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", std::nullopt},
                     {"XDG_RUNTIME_DIR", std::nullopt}});
        EXPECT_NE(run.exitCode, 0);
        std::vector<std::string> lines = Lines(run.output);
        // Has to be an assertion that stops the test, because lines[0] is read next.
        ASSERT_EQ(lines.size(), 1u) << run.output;
        EXPECT_NE(lines[0].find(c.expected), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("--headless"), std::string::npos) << lines[0];
    }
}

TEST(DesktopRun, ThePlayScriptSaysSoBeforeItBuildsAnything)
{
    TestCommon::ProgramResult run = TestCommon::RunProgram(
        {.argv = {(TestCommon::SourceDir() / "scripts" / "play").string(), "--level", "2"},
         .environment = {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}}},
        60s);
    EXPECT_EQ(run.exitCode, 1);
    std::vector<std::string> lines = Lines(run.output);
    // A single line of output leaves no room for build messages ahead of the refusal.
    ASSERT_EQ(lines.size(), 1u) << run.output;
    EXPECT_NE(lines[0].find("--headless"), std::string::npos) << lines[0];
}

class DesktopWindow : public testing::Test {
protected:
    /// The game on the display, not headless; waits for its window.
    TestCommon::ChildProcess& StartGame(const std::string& name, std::vector<std::string> arguments,
                                        Environment environment = {})
    {
        // Callers pass the arguments alone; the program is put in front here. The dummy audio
        // driver is a default that an entry in the caller's environment replaces.
        arguments.insert(arguments.begin(), FENCELINE_GAME);
        environment.emplace("SDL_AUDIODRIVER", "dummy");
        TestCommon::ChildProcess& game = display.Start(name, arguments, Quiet(std::move(environment)));
        // Overwritten at every start, and empty if no window appeared, so tests check it before
        // using it.
        window = display.WaitForWindow(game.Pid()).value_or("");
        return game;
    }

    /// Waits for the game to end by itself; its exit code, or -1 after the timeout.
    static int WaitForExit(TestCommon::ChildProcess& game)
    {
        // The game exits with 0 on success, so -1 makes a timeout fail the same check as a bad
        // exit code.
        return game.Wait(20s).value_or(-1);
    }

    // Declaration order matters: data and display take their paths from work, so it must be built
    // first. Members are destroyed in reverse, so the display goes before the directory that holds
    // its logs.
    TestCommon::TempDir work{"fenceline-desktop"};
    fs::path data = work.Path() / "data";
    TestDisplay::XvfbDisplay display{{.width = 1280, .height = 1024, .logDir = work.Path()}};
    std::string window;
};

TEST_F(DesktopWindow, RunsInARealWindowTogglesFullscreenByKeyAndRemembersIt)
{
    // A headless picture of the same scene to hold the window's against.
    fs::path headlessShot = work / "headless.png";
    // The headless run gets its own data directory, so it cannot leave preferences behind for the
    // windowed run to start from.
    TestCommon::ProgramResult headless =
        RunGame(FENCELINE_GAME, {"--headless", "--frames", "120", "--data-dir", (work / "headless-data").string(),
                                 "--screenshot", headlessShot.string()}, {});
    ASSERT_EQ(headless.exitCode, 0) << headless.output;

    TestCommon::ChildProcess& game =
        StartGame("game", {"--data-dir", data.string(), "--dump-state", (work / "state.json").string()});
    ASSERT_FALSE(window.empty()) << game.Output();
    ASSERT_TRUE(display.WaitForSize(window, 540, 960)) << game.Output();
    // The middle of the 540 by 960 window; after the restart the pointer goes to 640, 512, the
    // middle of the full screen.
    display.MovePointerInWindow(window, 270, 480);

    // Two seconds in, the start scenes have settled on the screen the headless run pictured at frame 120.
    std::this_thread::sleep_for(2s);
    std::string error;
    auto shown = display.Screenshot(window, &error);
    ASSERT_TRUE(shown.has_value()) << error;
    auto pictured = Engine::Render::FrameImage::Load(headlessShot);
    ASSERT_TRUE(pictured.has_value());
    TestDisplay::ImageDifference difference = TestDisplay::CompareImages(*shown, *pictured);
    // Limits instead of equality let small differences between the two pictures pass.
    EXPECT_LT(difference.meanChannel, 4.0);
    EXPECT_LT(difference.differingShare, 0.02);

    display.PressKeys("F11");
    // 1280 by 1024 is the size the fixture gives the display, so a window of that size fills it.
    EXPECT_TRUE(display.WaitForSize(window, 1280, 1024)) << "F11 did not make the window fullscreen";
    display.PressKeys("ctrl+q");
    // Waiting for the exit comes first: the files read below are complete once the process has
    // ended.
    ASSERT_EQ(WaitForExit(game), 0) << game.Output();

    nlohmann::json state = ReadJson(work / "state.json");
    ASSERT_TRUE(state.is_object());
    EXPECT_GT(state["frame"].get<int>(), 30);
    EXPECT_EQ(state["scene"], "LobbyScene");
    EXPECT_EQ(state["window"]["size"], nlohmann::json::array({1280, 1024}));
    EXPECT_EQ(state["window"]["fullscreen"], true);
    // The start scenes stand still: far fewer frames reach the screen than are run.
    EXPECT_LT(state["window"]["framesShown"].get<int>(), state["window"]["frames"].get<int>() / 4);
    // The window is stored as the game stops, after the dump; the saved preferences hold it.
    nlohmann::json prefs = ReadJson(data / "prefs.json");
    EXPECT_EQ(prefs["WindowFullscreen"], 1);
    // The game quit while fullscreen, yet the stored size is that of the window before F11, not
    // the 1280 by 1024 in the dump. Without it, leaving fullscreen after a restart would have no
    // size to go back to.
    EXPECT_EQ(prefs["WindowWidth"], 540);
    EXPECT_EQ(prefs["WindowHeight"], 960);
    EXPECT_EQ(prefs["VisitsKey"], state["prefs"]["VisitsKey"]) << "the game's own keys are as the game left them";

    // The next start opens fullscreen; Alt+Enter brings back the window it had.
    TestCommon::ChildProcess& again = StartGame("again", {"--data-dir", data.string()});
    // window now belongs to the second run; the first run's window is gone.
    ASSERT_FALSE(window.empty()) << again.Output();
    EXPECT_TRUE(display.WaitForSize(window, 1280, 1024)) << "the second start is not fullscreen";
    display.MovePointerInWindow(window, 640, 512);
    display.PressKeys("alt+Return");
    EXPECT_TRUE(display.WaitForSize(window, 540, 960)) << "Alt+Enter did not bring the window back";
    display.PressKeys("ctrl+q");
    ASSERT_EQ(WaitForExit(again), 0) << again.Output();
}

TEST_F(DesktopWindow, WithoutASoundCardTheTerminalShowsOneWarningAndNoAlsaLines)
{
    // This machine has no sound card: SDL's own choice of driver, and ALSA named outright, both find none.
    for (std::optional<std::string> driver : {std::optional<std::string>(), std::optional<std::string>("alsa")}) {
        SCOPED_TRACE(driver.value_or("SDL's choice"));
        // Started directly and not through StartGame, which would put in the dummy audio driver
        // and hide what is tested here. The frame limit makes the game end by itself.
        TestCommon::ProgramResult run =
            TestCommon::RunProgram({.argv = {FENCELINE_GAME, "--frames", "20", "--data-dir", data.string()},
                                    .environment = Quiet([&] {
                                        Environment e = display.Environment();
                                        // Assignment replaces whatever the display's environment
                                        // holds for this key, and an empty optional names no
                                        // driver, which leaves the choice to SDL.
                                        e["SDL_AUDIODRIVER"] = driver;
                                        return e;
                                    }())},
                                   60s);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(CountContaining(run.output, "ALSA lib"), 0) << run.output;
        EXPECT_LE(CountContaining(run.output, "Audio:"), 1) << run.output;
    }
}

TEST(InstalledGame, RunsFromItsPrefixWithoutTheBuildTree)
{
    TestCommon::TempDir prefix("fenceline-prefix");
    // cmake --install copies what has been built and does not build, so the build tree must be
    // complete before this test runs.
    TestCommon::ProgramResult installed = TestCommon::RunProgram(
        {.argv = {FENCELINE_CMAKE, "--install", TestCommon::BinaryDir().string(), "--prefix", prefix.Path().string()}},
        120s);
    ASSERT_EQ(installed.exitCode, 0) << installed.output;

    const fs::path share = prefix / "share";
    for (const fs::path& file :
         {prefix / "bin" / "fenceline", share / "applications" / "fenceline.desktop",
          share / "icons" / "hicolor" / "scalable" / "apps" / "fenceline.svg",
          share / "fenceline" / "config" / "BuildSettings.json", share / "fenceline" / "BuildInfo.json",
          share / "fenceline" / "audio" / "ui_click.wav"}) {
        EXPECT_TRUE(fs::is_regular_file(file)) << file;
    }
    // The icon theme keeps one folder per size, such as 48x48, and the picture inside must really
    // have that size.
    for (int size : {48, 64, 128, 256, 512}) {
        std::string folder = std::to_string(size) + "x" + std::to_string(size);
        auto icon = Engine::Render::FrameImage::Load(share / "icons" / "hicolor" / folder / "apps" / "fenceline.png");
        ASSERT_TRUE(icon.has_value()) << folder;
        EXPECT_EQ(icon->Width(), size);
        EXPECT_EQ(icon->Height(), size);
        // Alpha is 0 in the top left corner and 255 in the middle, which for size 48 is pixel 24,
        // 24.
        EXPECT_EQ(icon->At(0, 0).a, 0) << "the corners of the icon are transparent";
        EXPECT_EQ(icon->At(size / 2, size / 2).a, 255);
    }
    std::ifstream entry(share / "applications" / "fenceline.desktop");
    std::stringstream text;
    text << entry.rdbuf();
    // Each entry is looked for as a substring, so neither the order nor further text after it
    // matters.
    for (const char* line : {"[Desktop Entry]", "Type=Application", "Exec=fenceline", "Icon=fenceline"}) {
        EXPECT_NE(text.str().find(line), std::string::npos) << line;
    }

    // Run from elsewhere, with no override: what it reads is its own share/fenceline.
    TestCommon::TempDir data;
    const std::string program = (prefix / "bin" / "fenceline").string();
    fs::path shot = data / "shot.png";
    // The empty optional keeps an assets directory set in the tester's own environment from
    // reaching the game; with it, the run could succeed on files outside the prefix.
    TestCommon::ProgramResult run = RunGame(program, {"--headless", "--frames", "5", "--data-dir", data.Path().string(),
                                                      "--screenshot", shot.string()},
                                            {{"FENCELINE_ASSETS_DIR", std::nullopt}});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    auto picture = Engine::Render::FrameImage::Load(shot);
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->Width(), 540);

    // Take a shipped file away from the installed copy: the game must miss it, not find the build tree's.
    fs::remove(share / "fenceline" / "config" / "BuildSettings.json");
    TestCommon::ProgramResult broken =
        RunGame(program, {"--headless", "--frames", "5", "--data-dir", data.Path().string()},
                {{"FENCELINE_ASSETS_DIR", std::nullopt}});
    // Failure must be exit code 1 with the missing file named, so a crash does not pass for it.
    EXPECT_EQ(broken.exitCode, 1) << broken.output;
    EXPECT_NE(broken.output.find("BuildSettings"), std::string::npos) << broken.output;
    // FENCELINE_ASSETS_DIR still comes first.
    TestCommon::ProgramResult overridden =
        RunGame(program, {"--headless", "--frames", "5", "--data-dir", data.Path().string()},
                {{"FENCELINE_ASSETS_DIR", TestCommon::AssetsDir().string()}});
    // The settings file is still missing from the prefix here, so success shows that the game read
    // the directory named by the variable. This run has to stay after the removal.
    EXPECT_EQ(overridden.exitCode, 0) << overridden.output;
}

} // namespace
