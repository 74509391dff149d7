/*
 * Starts the game from different scenes in a test world and checks that its six services come up
 * once, in a fixed order, and outlive scene changes. Most tests load a scene, run a few frames and
 * then look at the runtime's objects and its log. The preload scene goes on to the lobby in the
 * next frame, whereas the lobby or a level opened directly creates the services itself. The
 * failure cases put a damaged asset in place first and expect the start to end with an error and
 * an exit code.
 */
#include "app/AppTestSupport.hpp"

#include "app/scenes/BaseSceneLogic.hpp"
#include "app/scenes/GameLogic.hpp"
#include "app/scenes/MainMenuLogic.hpp"
#include "app/scenes/ScenesEnum.hpp"
#include "app/services/AdsManager.hpp"
#include "app/services/LocalizationManager.hpp"
#include "app/services/SoundsManager.hpp"
#include "engine/platform/social/SocialSdk.hpp"
#include "engine/runtime/GameObject.hpp"
#include "game/board/GameModelService.hpp"
#include "game/board/RemoteConfigsService.hpp"
#include "statistics/StatisticsManager.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

namespace {

using AppTest::AppWorld;
using Engine::LogType;

// Serves both as the expected order and as the filter that tells service objects from the rest of
// the scene.
const std::vector<std::string> kServiceOrder = {"RemoteConfigsService", "GameModelService", "LocalizationManager",
                                                "AdsManager",           "StatisticsManager", "SoundsManager"};

/// A controller that lets the test see the references the base step stored.
class ProbeSceneLogic : public BaseSceneLogic {
public:
    using BaseSceneLogic::_adsManager;
    using BaseSceneLogic::_gameModelService;
    using BaseSceneLogic::_localizationManager;
    using BaseSceneLogic::_remoteConfigsService;
    using BaseSceneLogic::_soundsManager;
    using BaseSceneLogic::_statisticsManager;
};

/// The persistent service objects in the order they were kept, each name once.
std::vector<std::string> ServiceObjects(Engine::Runtime& runtime)
{
    std::vector<std::string> names;
    // An object can turn up more than once in this walk, so the first sighting of a name fixes its
    // place and later ones are skipped.
    for (const std::string& name : AppTest::ObjectNamesOf<Engine::Component>(runtime)) {
        bool service = std::find(kServiceOrder.begin(), kServiceOrder.end(), name) != kServiceOrder.end();
        if (service && std::find(names.begin(), names.end(), name) == names.end()) {
            names.push_back(name);
        }
    }
    return names;
}

// A missing service and a second copy left by another scene load fail alike, since both counts
// differ from 1.
void ExpectOneOfEach(Engine::Runtime& runtime)
{
    EXPECT_EQ(runtime.FindObjectsOfType<RemoteConfigsService>(true).size(), 1u);
    EXPECT_EQ(runtime.FindObjectsOfType<GameModelService>(true).size(), 1u);
    EXPECT_EQ(runtime.FindObjectsOfType<LocalizationManager>(true).size(), 1u);
    EXPECT_EQ(runtime.FindObjectsOfType<AdsManager>(true).size(), 1u);
    EXPECT_EQ(runtime.FindObjectsOfType<Statistics::StatisticsManager>(true).size(), 1u);
    EXPECT_EQ(runtime.FindObjectsOfType<SoundsManager>(true).size(), 1u);
}

void WriteAsset(const AppWorld& world, const std::string& relative, const std::string& text)
{
    // An output stream does not create folders, so the missing ones are made first. The file
    // itself is replaced if it exists.
    std::filesystem::create_directories((world.AssetRoot() / relative).parent_path());
    std::ofstream(world.AssetRoot() / relative, std::ios::trunc) << text;
}

TEST(SceneBootstrap, SceneNamesAreTheMembersSpelledExactly)
{
    EXPECT_EQ(SceneName(ScenesEnum::PreloadScene), "PreloadScene");
    EXPECT_EQ(SceneName(ScenesEnum::LobbyScene), "LobbyScene");
    EXPECT_EQ(SceneName(ScenesEnum::GameLevel), "GameLevel");
    EXPECT_EQ(SceneFromName("GameLevel"), ScenesEnum::GameLevel);
    // Letter case counts: a name in lower case is no scene.
    EXPECT_EQ(SceneFromName("gamelevel"), std::nullopt);
    EXPECT_EQ(static_cast<int>(ScenesEnum::LobbyScene), 1);
}

TEST(SceneBootstrap, PreloadSceneCreatesEveryServiceOnceInOrderThenLoadsTheLobby)
{
    AppWorld world;
    world.Runtime().LoadScene("PreloadScene");
    EXPECT_EQ(ServiceObjects(world.Runtime()), kServiceOrder);
    ExpectOneOfEach(world.Runtime());
    // Loading the scene does not enter the lobby at once; the change shows only after a frame has
    // run.
    EXPECT_EQ(world.Runtime().ActiveSceneName(), "PreloadScene");

    world.Frames(1);
    EXPECT_EQ(world.Runtime().ActiveSceneName(), "LobbyScene");
    EXPECT_NE(world.Runtime().FindObjectOfType<MainMenuLogic>(), nullptr);
    ExpectOneOfEach(world.Runtime());
    EXPECT_FALSE(world.Runtime().QuitRequested());
}

// The parameter is the name of the first scene loaded in a fresh world.
class FirstScene : public testing::TestWithParam<const char*> {};

TEST_P(FirstScene, CreatesEveryServiceOnceInTheBootstrapOrder)
{
    AppWorld world;
    world.Runtime().LoadScene(GetParam());
    EXPECT_EQ(ServiceObjects(world.Runtime()), kServiceOrder);
    ExpectOneOfEach(world.Runtime());
    // Asking for the base class finds the controller of whichever scene was loaded.
    auto* logic = world.Runtime().FindObjectOfType<BaseSceneLogic>();
    ASSERT_NE(logic, nullptr);
    EXPECT_TRUE(logic->ServicesReady());
    // Three frames are enough for the preload scene to have moved on to the lobby, which must find
    // the services and not make them again.
    world.Frames(3);
    ExpectOneOfEach(world.Runtime());
    EXPECT_FALSE(world.Runtime().QuitRequested());
}

// With no start scene at all, the lobby or a level opened directly starts the game as well.
INSTANTIATE_TEST_SUITE_P(Scenes, FirstScene, testing::Values("PreloadScene", "LobbyScene", "GameLevel"),
                         [](const testing::TestParamInfo<const char*>& testInfo) { return std::string(testInfo.param); });

TEST(SceneBootstrap, AnOpenedLevelStaysTheActiveScene)
{
    AppWorld world;
    world.Runtime().LoadScene("GameLevel");
    // The preload scene is left after one frame, so three frames would show it if a level moved on
    // by itself.
    world.Frames(3);
    EXPECT_EQ(world.Runtime().ActiveSceneName(), "GameLevel");
    EXPECT_NE(world.Runtime().FindObjectOfType<GameLogic>(), nullptr);
}

TEST(SceneBootstrap, RepeatedLoadsFindTheServicesOfTheFirstScene)
{
    AppWorld world;
    // This scene holds nothing but the probe, whose using declarations open the base class's
    // stored references to the test.
    world.Runtime().RegisterScene("Probe", [](Engine::Runtime& r) { r.CreateObject("Probe")->AddComponent<ProbeSceneLogic>(); });
    world.Runtime().LoadScene("PreloadScene");
    world.Frames(1);
    // Taken after the first scene has started, to be compared with what the probe finds after five
    // more loads.
    auto* configs = world.Runtime().FindObjectOfType<RemoteConfigsService>();
    auto* model = world.Runtime().FindObjectOfType<GameModelService>();
    auto* sounds = world.Runtime().FindObjectOfType<SoundsManager>();

    // The lobby and the level are each loaded twice in a row, which covers a reload as well as a
    // change. The probe comes last, so that it is still alive for the checks after the loop.
    for (const char* scene : {"LobbyScene", "LobbyScene", "GameLevel", "GameLevel", "Probe"}) {
        SCOPED_TRACE(scene);
        world.Runtime().LoadScene(scene);
        world.Frames(1);
        EXPECT_EQ(world.Runtime().ActiveSceneName(), scene);
        ExpectOneOfEach(world.Runtime());
    }
    auto* probe = world.Runtime().FindObjectOfType<ProbeSceneLogic>();
    ASSERT_NE(probe, nullptr);
    // These comparisons are by address: an equal but newly created service would fail them.
    EXPECT_EQ(probe->_remoteConfigsService.Get(), configs);
    EXPECT_EQ(probe->_gameModelService.Get(), model);
    EXPECT_EQ(probe->_soundsManager.Get(), sounds);
    EXPECT_EQ(probe->_localizationManager.Get(), LocalizationManager::Instance());
    EXPECT_EQ(probe->_statisticsManager.Get(), Statistics::StatisticsManager::Instance());
    EXPECT_EQ(probe->_adsManager.Get(), world.Runtime().FindObjectOfType<AdsManager>());
    EXPECT_EQ(SoundsManager::Instance(), sounds);
    // The counts above could miss a service that was replaced; a second start of this one would
    // show here as a second log entry.
    EXPECT_EQ(world.CountLogged(LogType::Log, "Init StatisticsManager"), 1u);
}

TEST(SceneBootstrap, TheSocialSdkIsInitialisedOnceForTheRun)
{
    AppWorld world;
    world.Runtime().LoadScene("PreloadScene");
    world.Frames(1);
    // The second scene runs the same start-up step again and must find the SDK ready.
    world.Runtime().LoadScene("GameLevel");
    world.Frames(1);
    EXPECT_TRUE(Engine::Platform::SocialSdk::Of(world.Runtime()).IsInitialized());
    EXPECT_EQ(world.CountLogged(LogType::Log, "Social SDK is not initialised: initialising it"), 1u);
}

TEST(SceneBootstrap, ServicesWorkTogetherAfterStartUp)
{
    AppWorld world;
    world.Runtime().LoadScene("PreloadScene");
    world.Frames(1);
    // The sound player follows the progress store it was handed.
    auto* model = world.Runtime().FindObjectOfType<GameModelService>();
    auto* music = SoundsManager::Instance()->MusicSource();
    ASSERT_NE(music, nullptr);
    // Only the progress store is told. The volume of the music source must follow without a call
    // to the sound player.
    model->Music(false);
    EXPECT_FLOAT_EQ(music->Volume(), 0.0f);
    EXPECT_EQ(LocalizationManager::Localize("chapter_name_meadow"), "Meadow");
    EXPECT_TRUE(world.WaitForEvent("session_start"));
}

// The file is an asset path whose content is overwritten, and expected is a part of the error
// text, not all of it. The members are bare pointers, so the texts behind them must live until the
// tests have run.
struct StartupFailureCase {
    const char* name;
    const char* file;
    const char* content;
    const char* expected;
};

class SceneBootstrapFailure : public testing::TestWithParam<StartupFailureCase> {};

TEST_P(SceneBootstrapFailure, IsAClearErrorThatEndsTheRunWithExitCodeOne)
{
    AppWorld world;
    // The order matters here: the damaged file must be in place before the restart, and the
    // restart must come before the scene is loaded.
    WriteAsset(world, GetParam().file, GetParam().content);
    world.Restart();  // the resources index their roots when the runtime is made
    world.Runtime().LoadScene("PreloadScene");
    // The failure shows within LoadScene itself, before a frame has run.
    EXPECT_TRUE(world.Runtime().QuitRequested());
    EXPECT_EQ(world.Runtime().ExitCode(), BaseSceneLogic::StartupFailureExitCode);
    EXPECT_TRUE(world.Logged(LogType::Error, "The game cannot start: "));
    EXPECT_TRUE(world.Logged(LogType::Error, GetParam().expected));
    // One more frame is what normally leads to the lobby; after a failed start the preload scene
    // must stay.
    world.Frames(1);
    EXPECT_EQ(world.Runtime().ActiveSceneName(), "PreloadScene");
    // The sound player is the last service in the order, so a start that broke off at an earlier
    // one, or at this one, leaves none behind.
    EXPECT_EQ(world.Runtime().FindObjectOfType<SoundsManager>(), nullptr);
}

// The cases below keep bare pointers into these strings, so the strings are defined ahead of them
// and last for the whole run. This one lists the same sound id twice and is otherwise filled in.
const std::string kDuplicateSounds = R"({"name": "SoundsManager", "components": [{"type": "SoundsManager",
    "_musicSource": "Music", "_soundDatas": [{"type": "UIButtonClick", "_clips": ["audio/ui_click"]},
                                             {"type": "UIButtonClick", "_clips": ["audio/ui_click"]}]}],
    "children": [{"name": "Music", "components": [{"type": "AudioSource", "loop": true}]}]})";
// Differs from a known id only in the case of one letter, "Ui" for "UI".
const std::string kUnknownSound = R"({"name": "SoundsManager", "components": [{"type": "SoundsManager",
    "_musicSource": "Music", "_soundDatas": [{"type": "UiButtonClick", "_clips": ["audio/ui_click"]}]}],
    "children": [{"name": "Music", "components": [{"type": "AudioSource", "loop": true}]}]})";
// Leaves out both the "_musicSource" entry and the child object it would name.
const std::string kNoMusicSource = R"({"name": "SoundsManager", "components": [{"type": "SoundsManager",
    "_soundDatas": [{"type": "UIButtonClick", "_clips": ["audio/ui_click"]}]}]})";
// The Android key contains characters that are not hexadecimal digits, and the error is expected
// to name that setting.
const std::string kBadAdvertKey = R"({"StatisticsProjectName": "fenceline",
    "StatisticsEndpointProduction": "http://127.0.0.1:1/event", "StatisticsEndpointDevelopment": "http://127.0.0.1:1/event",
    "RemoteLogEndpointProduction": "http://127.0.0.1:1/addlog", "RemoteLogEndpointDevelopment": "http://127.0.0.1:1/addlog",
    "BundleIdentifier": "com.quillhaven.fenceline", "AdvertisingAppKeyAndroid": "not-hex!",
    "AdvertisingAppKeyIos": "9c454fb1", "AttributionDeveloperKey": "mIJriFCXqF1AMLIvIY3DXE", "LocalSinkPort": 47615})";

// The first text breaks off in the middle of the JSON, while the second is valid JSON with a
// number where the levels belong. Both must end in the same message, so a wrong shape is reported
// like a syntax error.
INSTANTIATE_TEST_SUITE_P(
    Cases, SceneBootstrapFailure,
    testing::Values(
        StartupFailureCase{"BrokenLevelsConfigs", "config/LevelsConfigs.json", "{\"Levels\": [",
                           "configuration text \"LevelsConfigs\" cannot be loaded"},
        StartupFailureCase{"LevelsOfTheWrongShape", "config/LevelsConfigs.json", "{\"Levels\": 3}",
                           "configuration text \"LevelsConfigs\" cannot be loaded"},
        StartupFailureCase{"DuplicateSoundId", "audio/SoundsManager.template.json", kDuplicateSounds.c_str(),
                           "gives the sound id UIButtonClick twice"},
        StartupFailureCase{"UnknownSoundId", "audio/SoundsManager.template.json", kUnknownSound.c_str(),
                           "unknown sound id \"UiButtonClick\""},
        StartupFailureCase{"NoMusicSource", "audio/SoundsManager.template.json", kNoMusicSource.c_str(),
                           "sets no \"_musicSource\""},
        StartupFailureCase{"MalformedAdvertisingKey", "config/BuildSettings.json", kBadAdvertKey.c_str(),
                           "AdvertisingAppKeyAndroid"}),
    [](const testing::TestParamInfo<StartupFailureCase>& testInfo) { return std::string(testInfo.param.name); });

} // namespace
