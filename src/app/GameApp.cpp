#include "app/GameApp.hpp"

#include "app/AssetLocation.hpp"
#include "app/DesktopControls.hpp"
#include "app/InputScript.hpp"
#include "app/ScriptRunner.hpp"
#include "app/StartOptions.hpp"
#include "app/StateDump.hpp"
#include "app/WindowMemory.hpp"
#include "app/scenes/GameScenes.hpp"
#include "app/screens/SafeScreenHelper.hpp"
#include "engine/audio/AudioSystem.hpp"
#include "engine/platform/advertising/AdvertisingSdk.hpp"
#include "engine/render/Window.hpp"
#include "engine/runtime/Console.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/ui/Presentation.hpp"
#include "engine/web/WebRequestSystem.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <signal.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace {

/// Exit code for a run refused because of its command line (as for flags that do not parse).
constexpr int kUsageExitCode = 2;

std::atomic<bool> g_stopRequested{false};

void OnStopSignal(int) { g_stopRequested = true; }

/// From here on SIGINT and SIGTERM ask the frame loop to stop, so that the run ends as a quit does (shutdown,
/// screenshot, exit code). Before the loop nothing reads the flag, so start-up keeps the default action and a
/// signal ends a start-up that is stuck. The handler is reset after it ran once: a second signal ends a run
/// whose loop no longer gets round to the flag.
void StopOnSignals()
{
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int number : {SIGINT, SIGTERM}) {
        ::sigaction(number, &action, nullptr);
    }
}

constexpr double kFixedStep = 1.0 / 60.0;
constexpr auto kFramePeriod = std::chrono::microseconds(16667);
constexpr int kMaxFrameRate = 60;
/// The game is laid out for portrait phones; below this a window shows too little of the board.
constexpr int kMinWindowWidth = 360;
constexpr int kMinWindowHeight = 640;

/// One frame per refresh of the display, at most 60 a second: a frame shown between two refreshes is never
/// seen. The loop sleeps out the rest of each period, so a still game costs next to nothing.
std::chrono::microseconds RealTimeFramePeriod(Engine::Runtime& runtime)
{
    auto* window = runtime.GetSystem<Engine::Render::Window>();
    int rate = window != nullptr ? window->RefreshRate() : 0;
    if (rate <= 0 || rate > kMaxFrameRate) {
        rate = kMaxFrameRate;
    }
    return std::chrono::microseconds(1000000 / rate);
}

/// Runs frames at the real time passed until the game quits; returns the number of the last frame run.
int RunRealTime(Engine::Runtime& runtime)
{
    using Clock = std::chrono::steady_clock;
    const auto period = RealTimeFramePeriod(runtime);
    auto last = Clock::now();
    auto next = last + period;
    int frame = -1;
    while (!runtime.QuitRequested()) {
        if (g_stopRequested) {
            runtime.Quit(0);
            break;
        }
        auto now = Clock::now();
        double delta = std::chrono::duration<double>(now - last).count();
        last = now;
        // A long stall (debugger, suspended laptop) must not make the game jump ahead by seconds.
        double step = delta > 0.1 ? 0.1 : delta;
        runtime.Step(step, delta);
        ++frame;
        std::this_thread::sleep_until(next);
        next = std::max(next + period, Clock::now());
    }
    return frame;
}

/// Runs frames of the fixed step, `limit` of them (none: until the game quits), playing the script when
/// there is one, each frame paced to real time when `paced`. Returns the number of the last frame run.
int RunFixedFrames(Engine::Runtime& runtime, std::optional<int> limit, bool paced, ScriptRunner* script)
{
    using Clock = std::chrono::steady_clock;
    auto next = Clock::now() + kFramePeriod;
    int frame = 0;
    for (; (!limit || frame < *limit) && !runtime.QuitRequested() && !g_stopRequested; ++frame) {
        if (script != nullptr) {
            script->BeforeFrame(runtime, frame);
        }
        runtime.Step(kFixedStep);
        if (script != nullptr) {
            script->AfterFrame(runtime, frame);
        }
        if (paced) {
            std::this_thread::sleep_until(next);
            next = std::max(next + kFramePeriod, Clock::now());
        }
    }
    return frame - 1;
}

/// The folder a file is to be written in must be there before a long run starts.
std::string MissingFolder(const char* flag, const std::filesystem::path& file)
{
    std::filesystem::path folder = file.parent_path();
    std::error_code error;
    if (folder.empty() || std::filesystem::is_directory(folder, error)) {
        return {};
    }
    return std::string(flag) + " " + file.string() + ": the folder " + folder.string() + " does not exist";
}

/// The window (or off-screen surface), input, audio, web requests and the advertising SDK.
void AddPlatform(Engine::Runtime& runtime, const GameOptions& options, bool takesShots)
{
    Engine::UI::PresentationSettings presentation;
    presentation.headless = options.headless;
    presentation.keepLastFrame = options.screenshot.has_value() || takesShots;
    if (!options.headless) {
        presentation.minWidth = kMinWindowWidth;
        presentation.minHeight = kMinWindowHeight;
        WindowMemory memory = ReadWindowMemory(runtime.Prefs());
        if (memory.width && memory.height) {
            presentation.width = *memory.width;
            presentation.height = *memory.height;
            presentation.fitKeepsShape = false;
        }
        presentation.position = memory.position;
        presentation.fullscreen = memory.fullscreen;
    }
    if (options.windowSize) {
        // Asked for on the command line: it wins over the size the window had last time.
        presentation.width = options.windowSize->first;
        presentation.height = options.windowSize->second;
        presentation.fitKeepsShape = false;
    }
    Engine::UI::Presentation added = Engine::UI::AddPresentation(runtime, presentation);
    runtime.AddSystem(std::make_shared<DesktopControls>(runtime, added.window, added.input));
    if (options.safeArea) {
        const std::vector<int>& insets = *options.safeArea;
        added.window.SetSafeAreaInsets({static_cast<float>(insets[0]), static_cast<float>(insets[1]),
                                        static_cast<float>(insets[2]), static_cast<float>(insets[3])});
        SafeScreenHelper::SetSimulatedPhone(runtime, true);
    }

    Engine::Audio::AudioSettings audio;
    audio.frequency = kSoundDeviceFrequency;
    audio.chunkSize = kSoundDeviceChunkSize;
    if (options.headless) {
        audio.driver = "dummy";
    }
    runtime.AddSystem(std::make_shared<Engine::Audio::AudioSystem>(runtime, audio));
    runtime.AddSystem(std::make_shared<Engine::Web::WebRequestSystem>());
    runtime.AddSystem(std::make_shared<Engine::Platform::AdvertisingSdk>(
        runtime, Engine::Platform::AdvertisingSdkSettings{.dataDir = runtime.DataDir()}));
}

} // namespace

std::filesystem::path DefaultDataDir()
{
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
        return std::filesystem::path(xdg) / "fenceline";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return std::filesystem::path(home) / ".local" / "share" / "fenceline";
    }
    return std::filesystem::temp_directory_path() / "fenceline";
}

int RunGame(const GameOptions& options)
{
    // A file size limit reached must fail the write (which the saves report and retry) rather than end the
    // game with SIGXFSZ and lose what is only in memory.
    std::signal(SIGXFSZ, SIG_IGN);
    std::string error;
    std::optional<ScenesEnum> startScene = StartScene(options.scene, error);
    if (!startScene) {
        std::fprintf(stderr, "fenceline: %s\n", error.c_str());
        return kUsageExitCode;
    }
    // Everything a run is told to read or write is checked before it starts, so nothing is left half done.
    std::optional<ScriptRunner> script;
    if (options.inputScript) {
        InputScriptResult read = ReadInputScript(*options.inputScript);
        if (!read.script) {
            std::fprintf(stderr, "fenceline: %s\n", read.error.c_str());
            return kUsageExitCode;
        }
        script.emplace(std::move(*read.script));
    }
    for (auto [flag, file] :
         {std::pair{"--dump-state", options.dumpState}, std::pair{"--screenshot", options.screenshot}}) {
        if (std::string missing = file ? MissingFolder(flag, *file) : std::string(); !missing.empty()) {
            std::fprintf(stderr, "fenceline: %s\n", missing.c_str());
            return kUsageExitCode;
        }
    }

    Engine::RuntimeSettings settings;
    settings.assetRoots = AssetRoots({.executable = RunningExecutable(),
                                      .overrideDir = std::getenv("FENCELINE_ASSETS_DIR"),
                                      .buildAssets = FENCELINE_ASSETS_DIR,
                                      .buildGenerated = FENCELINE_GENERATED_ASSETS_DIR});
    settings.dataDir = options.dataDir.value_or(DefaultDataDir());
    settings.seed = options.seed;
    Engine::Runtime runtime(settings);

    try {
        AddPlatform(runtime, options, script && script->TakesShots());
    } catch (const Engine::Render::NoDisplayError& noDisplay) {
        std::fprintf(stderr, "fenceline: %s; run it with --headless to play without a window\n", noDisplay.what());
        return 1;
    }
    RegisterGameComponents(runtime);
    RegisterGameScenes(runtime);

    if (options.level) {
        if (std::string levelError = ApplyLevelOption(runtime, *options.level); !levelError.empty()) {
            std::fprintf(stderr, "fenceline: %s\n", levelError.c_str());
            return kUsageExitCode;
        }
    }

    LoadScene(runtime, *startScene);
    StopOnSignals();
    int lastFrame = -1;
    ScriptRunner* runner = script ? &*script : nullptr;
    if (options.frames) {
        lastFrame = RunFixedFrames(runtime, options.frames, false, runner);
    } else if (runner != nullptr && options.headless) {
        // A script without a command still runs frame 0, so that its dump and picture show a drawn frame.
        lastFrame = RunFixedFrames(runtime, std::max(runner->LastFrame() + 1, 1), false, runner);
    } else if (runner != nullptr) {
        // A window stays after the script until it is closed; the steps stay fixed, so what plays is what
        // a headless run of the same script plays.
        lastFrame = RunFixedFrames(runtime, std::nullopt, true, runner);
    } else {
        lastFrame = RunRealTime(runtime);
    }

    bool written = !runner || !runner->WriteFailed();
    if (options.dumpState) {
        written = WriteStateDump(runtime, lastFrame, *options.dumpState) && written;
    }
    if (options.screenshot && runtime.ExitCode() == 0) {
        written = Engine::UI::SaveScreenshot(runtime, *options.screenshot) && written;
    }
    runtime.Shutdown();
    if (runtime.ExitCode() != 0) {
        return runtime.ExitCode();
    }
    return written ? 0 : 1;
}
