#include "app/GameApp.hpp"

#include "engine/runtime/Console.hpp"
#include "engine/runtime/Runtime.hpp"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

namespace {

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
    Engine::RuntimeSettings settings;
    settings.assetRoots = AssetRoots();
    settings.dataDir = options.dataDir.value_or(DefaultDataDir());
    settings.seed = options.seed;
    Engine::Runtime runtime(settings);

    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);

    // Until the game's scenes exist the program runs one empty scene.
    runtime.RegisterScene("Empty", [](Engine::Runtime&) {});
    runtime.LoadScene(options.scene.value_or("Empty"));

    if (options.frames) {
        for (int i = 0; i < *options.frames && !runtime.QuitRequested() && !g_stopRequested; ++i) {
            runtime.Step(1.0 / 60.0);
        }
    } else {
        RunRealTime(runtime);
    }
    runtime.Shutdown();
    return runtime.ExitCode();
}
