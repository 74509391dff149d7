#pragma once

#include "common/ConsoleCapture.hpp"
#include "common/TempDir.hpp"
#include "common/http/LoopbackServer.hpp"
#include "engine/runtime/Console.hpp"
#include "engine/runtime/Runtime.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Engine::Platform {
class AdvertisingSdk;
}
namespace Engine::Audio {
class AudioSystem;
}
namespace Engine::UI {
class InputSystem;
}

namespace AppTest {

/// Sets an environment variable for the scope, restoring what was there.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* _name;
    std::optional<std::string> _old;
};

/// A small but complete configuration: two chapters ("meadow" with 3 levels, "town" with 2).
void WriteTestConfigs(const std::filesystem::path& assetRoot);

struct WorldSettings {
    /// LC_ALL for the run (the device's system language); empty: English.
    std::string locale = "en_US.UTF-8";
    /// Adds the game's scenes.
    bool scenes = true;
    /// Time from an interstitial load request until it is ready.
    double interstitialLoadSeconds = 0;
    /// The audio system opens SDL's dummy device (mixing to nowhere) instead of staying silent.
    bool audioDevice = false;
    /// A headless window (540 x 960 unless given) with the input system, as the game's main program adds.
    bool presentation = false;
    int width = 540;
    int height = 960;
    /// Writes the configuration texts into the test's asset root; empty: WriteTestConfigs.
    std::function<void(const std::filesystem::path& assetRoot)> configs;
};

/// A run of the game without a window: a runtime over a temporary asset root (test configuration, before
/// the shipped and the generated assets), a temporary data dir, an audio system (silent unless asked), the
/// web facility, an advertising SDK without delays, and a loopback statistics service the run sends to.
class AppWorld {
public:
    explicit AppWorld(WorldSettings settings = {});
    ~AppWorld();

    Engine::Runtime& Runtime() { return *_runtime; }
    Engine::Platform::AdvertisingSdk& Ads() { return *_ads; }
    Engine::Audio::AudioSystem& Audio() { return *_audio; }
    /// The input system of the presentation; only with `presentation` set.
    Engine::UI::InputSystem& Input() { return *_input; }
    TestCommon::ConsoleCapture& Console() { return _console; }
    const std::filesystem::path& AssetRoot() const { return _assets.Path(); }
    const std::filesystem::path& DataDir() const { return _data.Path(); }

    /// Ends this run and starts the next one on the same data dir (a new process, as far as the game can tell).
    void Restart();
    /// Frames at 1/60 s.
    void Frames(int count);
    /// Runs frames (bounded) until the statistics service has seen an event of the type, or gives up.
    bool WaitForEvent(const std::string& type, std::size_t count = 1);
    /// The event bodies (first element of each posted list) the statistics service received, in arrival order.
    std::vector<nlohmann::json> Events() const;

    bool Logged(Engine::LogType type, const std::string& part) const;
    std::size_t CountLogged(Engine::LogType type, const std::string& text) const;

private:
    void Start();

    WorldSettings _settings;
    TestCommon::TempDir _assets{"fenceline-app-assets"};
    TestCommon::TempDir _data{"fenceline-app-data"};
    TestCommon::LoopbackServer _server;
    std::unique_ptr<ScopedEnv> _statsUrl;
    std::unique_ptr<ScopedEnv> _flogsUrl;
    std::unique_ptr<ScopedEnv> _locale;
    TestCommon::ConsoleCapture _console;
    std::unique_ptr<Engine::Runtime> _runtime;
    Engine::Platform::AdvertisingSdk* _ads = nullptr;
    Engine::Audio::AudioSystem* _audio = nullptr;
    Engine::UI::InputSystem* _input = nullptr;
};

/// The names of the objects of every live component of type T, persistent objects first, in order.
template <class T>
std::vector<std::string> ObjectNamesOf(Engine::Runtime& runtime)
{
    std::vector<std::string> names;
    for (T* component : runtime.FindObjectsOfType<T>(true)) {
        names.push_back(component->GetGameObject().Name());
    }
    return names;
}

} // namespace AppTest
