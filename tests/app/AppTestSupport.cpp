/*
 * Runs the game inside a test process against temporary folders and a loopback HTTP server, so
 * that a test can step frames and then ask what was posted or logged. The AppWorld constructor
 * writes the configuration, sets up and starts the server, points the environment at it and only
 * then calls Start, which builds the runtime and its systems. Restart repeats just that last part.
 * Events, and through it WaitForEvent, read the server's recorded requests, while Logged and
 * CountLogged read the captured console.
 */
#include "app/AppTestSupport.hpp"

#include "app/scenes/GameScenes.hpp"
#include "common/TestPaths.hpp"
#include "engine/audio/AudioSystem.hpp"
#include "engine/platform/advertising/AdvertisingSdk.hpp"
#include "engine/render/RenderComponents.hpp"
#include "engine/ui/Presentation.hpp"
#include "engine/ui/UIComponents.hpp"
#include "engine/web/WebRequestSystem.hpp"

#include <chrono>
#include <cstdlib>
#include <fstream>

namespace AppTest {

namespace {

void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

} // namespace

ScopedEnv::ScopedEnv(const char* name, const std::optional<std::string>& value) : _name(name)
{
    // The old value is copied into a string because the pointer from getenv may go stale once the
    // variable changes. A variable that was not set leaves _old empty, which the destructor
    // answers with unsetenv; one set to "" is restored as "".
    if (const char* old = std::getenv(name)) {
        _old = old;
    }
    value ? setenv(name, value->c_str(), 1) : unsetenv(name);
}

// _name is the caller's pointer, not a copy, so the name must outlive this object, as a string
// literal does.
ScopedEnv::~ScopedEnv() { _old ? setenv(_name, _old->c_str(), 1) : unsetenv(_name); }

void WriteTestConfigs(const std::filesystem::path& assetRoot)
{
    const std::string unit = R"({"Zombie": true, "X": 3, "Y": 3}, {"Zombie": false, "X": 20, "Y": 30})";
    std::string levels = R"({"Levels": [)";
    for (const char* id : {"m_tutor_1", "m_2", "m_3", "t_1", "t_2"}) {
        // The text ends in '[' only before the first level, so that one gets no comma; after it
        // the text ends in '}' and each further level is preceded by one.
        levels += std::string(levels.back() == '[' ? "" : ",") + R"({"Id": ")" + id +
                  R"(", "LevelDifficulty": 1, "LineCount": 3, "Units": [)" + unit + "]}";
    }
    levels += "]}";
    WriteFile(assetRoot / "config" / "LevelsConfigs.json", levels);
    WriteFile(assetRoot / "config" / "LevelsSkinConfig.json",
              R"({"LevelsSkins": [{"Id": "Meadow"}, {"Id": "Town"}], "UnitsSkins": [], "UnitInBushSkins": []})");
    WriteFile(assetRoot / "config" / "ChaptersListConfig.json", R"({
        "IntroTutorialLevelId": "m_tutor_1", "BushTutorialLevelId": "m_3",
        "ChapterConfigs": [
          {"ChapterId": "meadow", "LevelSkinId": "Meadow", "NameLocale": "chapter_name_meadow",
           "LevelsIds": ["m_tutor_1", "m_2", "m_3"]},
          {"ChapterId": "town", "LevelSkinId": "Town", "NameLocale": "chapter_name_town", "LevelsIds": ["t_1", "t_2"]}
        ]})");
}

AppWorld::AppWorld(WorldSettings settings) : _settings(std::move(settings))
{
    if (_settings.configs) {
        _settings.configs(_assets.Path());
    } else {
        WriteTestConfigs(_assets.Path());
    }
    // The handlers only have to answer: Events later takes the posted bodies from the server's own
    // record of requests.
    _server.Routes().Post("/event", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("", "text/plain");
    });
    _server.Routes().Post("/addlog", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("success", "text/plain");
    });
    _server.Start();
    // Set before Start() so that a run finds the test's values from its first moment, and held as
    // members so that they also last through a Restart.
    _statsUrl = std::make_unique<ScopedEnv>("FENCELINE_STATS_URL", _server.Url("/event"));
    _flogsUrl = std::make_unique<ScopedEnv>("FENCELINE_FLOGS_URL", _server.Url("/addlog"));
    // An empty locale becomes an empty optional, which removes LC_ALL for the run instead of
    // setting it to "".
    _locale = std::make_unique<ScopedEnv>("LC_ALL", _settings.locale.empty() ? std::optional<std::string>()
                                                                             : std::optional(_settings.locale));
    Start();
}

// Ends the run while the server, the console capture, the environment values and the temporary
// folders are all still there for its shutdown.
AppWorld::~AppWorld() { _runtime.reset(); }

void AppWorld::Start()
{
    Engine::RuntimeSettings settings;
    settings.assetRoots = {_assets.Path(), TestCommon::AssetsDir(), TestCommon::GeneratedAssetsDir()};
    settings.dataDir = _data.Path();
    settings.seed = 7;
    _runtime = std::make_unique<Engine::Runtime>(settings);
    auto audio = std::make_shared<Engine::Audio::AudioSystem>(
        *_runtime, Engine::Audio::AudioSettings{.openDevice = _settings.audioDevice, .driver = "dummy"});
    // The raw pointer is good only while the runtime holds the system. After a Restart, references
    // obtained earlier from Audio(), Ads() or Input() must be fetched again.
    _audio = audio.get();
    _runtime->AddSystem(audio);
    _runtime->AddSystem(std::make_shared<Engine::Web::WebRequestSystem>());
    auto ads = std::make_shared<Engine::Platform::AdvertisingSdk>(
        *_runtime, Engine::Platform::AdvertisingSdkSettings{.interstitialLoadSeconds = _settings.interstitialLoadSeconds,
                                                            .rewardedVideoLoadSeconds = 0,
                                                            .closeCountdownSeconds = 0,
                                                            .dataDir = _data.Path()});
    _ads = ads.get();
    _runtime->AddSystem(ads);
    if (_settings.presentation) {
        _input = &Engine::UI::AddPresentation(*_runtime, {.headless = true,
                                                          .width = _settings.width,
                                                          .height = _settings.height,
                                                          .keepLastFrame = true})
                      .input;
    } else {
        // The game's main program gets these from the presentation; this run has no window, but its
        // templates still name interface and drawing components.
        Engine::Render::RegisterComponents(_runtime->Components());
        Engine::UI::RegisterComponents(_runtime->Components());
    }
    RegisterGameComponents(*_runtime);
    if (_settings.scenes) {
        RegisterGameScenes(*_runtime);
    }
}

void AppWorld::Restart()
{
    // The old run has to end first: the assignment in Start() alone would build the second runtime
    // on the same data folder before destroying the first. Recorded requests and console texts are
    // kept, so later counts include the earlier run.
    _runtime.reset();
    Start();
}

void AppWorld::Frames(int count) { _runtime->RunFrames(count); }

bool AppWorld::WaitForEvent(const std::string& type, std::size_t count)
{
    // Recounts from the first recorded event each time, so `count` is a total for the whole
    // AppWorld, not the number of new events since the call.
    auto seen = [&] {
        std::size_t found = 0;
        for (const nlohmann::json& event : Events()) {
            found += event.value("type", "") == type ? 1 : 0;
        }
        return found >= count;
    };
    auto* web = _runtime->GetSystem<Engine::Web::WebRequestSystem>();
    // At most 500 rounds of one frame and one 20 ms wait: about 8.3 seconds of game time, with up
    // to 10 seconds of waiting for the real network traffic.
    for (int round = 0; round < 500 && !seen(); ++round) {
        _runtime->Step(1.0 / 60.0);
        web->WaitForActivity(std::chrono::milliseconds(20));
    }
    // Looks once more, since the event may have arrived during the last round.
    return seen();
}

std::vector<nlohmann::json> AppWorld::Events() const
{
    std::vector<nlohmann::json> events;
    for (const TestCommon::RecordedRequest& request : _server.Requests()) {
        if (request.Path != "/event") {
            continue;
        }
        // With exceptions switched off, a malformed body gives a discarded value, which is no
        // array and is therefore skipped below.
        nlohmann::json body = nlohmann::json::parse(request.Body, nullptr, false);
        if (body.is_array() && !body.empty()) {
            events.push_back(body.front());
        }
    }
    return events;
}

bool AppWorld::Logged(Engine::LogType type, const std::string& part) const
{
    for (const std::string& text : _console.Texts(type)) {
        // A part of the line is enough here, whereas CountLogged counts only lines equal to the
        // whole text.
        if (text.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::size_t AppWorld::CountLogged(Engine::LogType type, const std::string& text) const
{
    std::size_t count = 0;
    for (const std::string& line : _console.Texts(type)) {
        count += line == text ? 1 : 0;
    }
    return count;
}

} // namespace AppTest
