#include "app/GameApp.hpp"

#include "app/StartOptions.hpp"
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
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

/// Exit code for a run refused because of its command line (as for flags that do not parse).
constexpr int kUsageExitCode = 2;

std::atomic<bool> g_stopRequested{false};

void OnStopSignal(int) { g_stopRequested = true; }

std::vector<std::filesystem::path> AssetRoots()
{
    if (const char* assets = std::getenv("FENCELINE_ASSETS_DIR"); assets != nullptr && *assets != '\0') {
        return {assets, FENCELINE_GENERATED_ASSETS_DIR};
    }
    return {FENCELINE_ASSETS_DIR, FENCELINE_GENERATED_ASSETS_DIR};
}

void RunRealTime(Engine::Runtime& runtime)
{
    using Clock = std::chrono::steady_clock;
    constexpr auto kFrame = std::chrono::microseconds(16667);
    auto last = Clock::now();
    auto next = last + kFrame;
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
        std::this_thread::sleep_until(next);
        next = std::max(next + kFrame, Clock::now());
    }
}

/// The window (or off-screen surface), input, audio, web requests and the advertising SDK.
void AddPlatform(Engine::Runtime& runtime, const GameOptions& options)
{
    Engine::UI::PresentationSettings presentation;
    presentation.headless = options.headless;
    presentation.keepLastFrame = options.screenshot.has_value();
    Engine::UI::Presentation added = Engine::UI::AddPresentation(runtime, presentation);
    if (options.safeArea) {
        const std::vector<int>& insets = *options.safeArea;
        added.window.SetSafeAreaInsets({static_cast<float>(insets[0]), static_cast<float>(insets[1]),
                                        static_cast<float>(insets[2]), static_cast<float>(insets[3])});
        SafeScreenHelper::SetSimulatedPhone(runtime, true);
    }

    Engine::Audio::AudioSettings audio;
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
    std::string error;
    std::optional<ScenesEnum> startScene = StartScene(options.scene, error);
    if (!startScene) {
        std::fprintf(stderr, "fenceline: %s\n", error.c_str());
        return kUsageExitCode;
    }

    Engine::RuntimeSettings settings;
    settings.assetRoots = AssetRoots();
    settings.dataDir = options.dataDir.value_or(DefaultDataDir());
    settings.seed = options.seed;
    Engine::Runtime runtime(settings);

    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);

    AddPlatform(runtime, options);
    RegisterGameComponents(runtime);
    RegisterGameScenes(runtime);

    if (options.level) {
        if (std::string levelError = ApplyLevelOption(runtime, *options.level); !levelError.empty()) {
            std::fprintf(stderr, "fenceline: %s\n", levelError.c_str());
            return kUsageExitCode;
        }
    }

    LoadScene(runtime, *startScene);
    if (options.frames) {
        for (int i = 0; i < *options.frames && !runtime.QuitRequested() && !g_stopRequested; ++i) {
            runtime.Step(1.0 / 60.0);
        }
    } else {
        RunRealTime(runtime);
    }

    bool screenshotWritten = true;
    if (options.screenshot && runtime.ExitCode() == 0) {
        screenshotWritten = Engine::UI::SaveScreenshot(runtime, *options.screenshot);
    }
    runtime.Shutdown();
    if (runtime.ExitCode() != 0) {
        return runtime.ExitCode();
    }
    return screenshotWritten ? 0 : 1;
}
