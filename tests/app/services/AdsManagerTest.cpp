/*
 * Runs the adverts manager inside a started game, against an advertising SDK that the tests can
 * inspect and raise events on. A request goes from the manager through its victory counter and its
 * one-minute cool-down to the SDK, and leaves traces in the console log and in the statistics
 * events, which the tests count. The fixture loads a level and waits for the session's start
 * event, and tests then move real time forward to open or keep shut the cool-down. Further tests
 * cover SDK notifications, adverts that are not ready, and a start-up with faulty statistics
 * settings.
 */
#include "app/AppTestSupport.hpp"

#include "app/services/AdsManager.hpp"
#include "engine/platform/advertising/AdvertisingSdk.hpp"
#include "app/services/SoundsManager.hpp"
#include "engine/runtime/GameObject.hpp"
#include "statistics/StatisticsManager.hpp"

#include "common/TestPaths.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using AppTest::AppWorld;
using AppTest::WorldSettings;
using Engine::LogType;

// The manager's log line for a shown advert; counting it gives the number of shows so far.
constexpr const char* kShown = "AdsManager show ads";

/// The whole start-up (adverts report to the statistics), with the advertising SDK's adverts ready at once.
class AdsFixture : public testing::Test {
protected:
    // Takes the settings so that a derived fixture can change the world before it is built; the
    // world cannot be given them later.
    explicit AdsFixture(WorldSettings settings = {}) : world(settings) {}

    // An ASSERT that fails here keeps the test body from running, so the tests can use ads
    // unchecked. Waiting for session_start means the statistics are already sending before a test
    // looks for its own events.
    void SetUp() override
    {
        world.Runtime().LoadScene("GameLevel");
        ads = world.Runtime().FindObjectOfType<AdsManager>();
        ASSERT_NE(ads, nullptr);
        ASSERT_TRUE(world.WaitForEvent("session_start"));
    }

    /// Lets real time pass in one frame (the cool-down is measured on the frame loop's real time).
    void Wait(double seconds) { world.Runtime().Step(seconds, seconds); }
    void CloseAdvert() { world.Ads().CloseAdvert(); }
    // A running total for the test, not a count since the last call, so the expected numbers below
    // grow from step to step.
    std::size_t Shown() const { return world.CountLogged(LogType::Log, kShown); }
    // Picks the advert reports out of the statistics events. The default value lets an event
    // without a type be passed over instead of throwing.
    std::vector<nlohmann::json> UserAds() const
    {
        std::vector<nlohmann::json> found;
        for (const nlohmann::json& event : world.Events()) {
            if (event.value("type", "") == "user_ads") {
                found.push_back(event);
            }
        }
        return found;
    }

    AppWorld world;
    AdsManager* ads = nullptr;
};

TEST_F(AdsFixture, InitUsesTheAndroidKeyOfTheBuildAndLoadsAnInterstitial)
{
    EXPECT_EQ(ads->AppKey(), "ec622d29");
    EXPECT_TRUE(world.Ads().IsInitialized(Engine::Platform::AdUnit::Interstitial));
    EXPECT_TRUE(world.Ads().IsInitialized(Engine::Platform::AdUnit::RewardedVideo));
    EXPECT_TRUE(world.Ads().IsInterstitialReady());
    EXPECT_TRUE(world.Logged(LogType::Warning, "InterstitialAdReadyEvent"));
    EXPECT_TRUE(world.Logged(LogType::Log, "Advertising SDK integration"));
    // The cool-down already runs from start-up, so the first ordinary advert is a minute away. The
    // tolerance of one second covers the time that passed between Init and this line.
    EXPECT_NEAR(ads->NextShowPossibilityTime(), world.Runtime().GetTime().realtimeSinceStartup + 60, 1.0);
}

TEST_F(AdsFixture, DuringTheFirstMinuteOnlyForcedAdvertsShow)
{
    ads->ShowByOthers(AdsType::RewardedVideo, AdsManager::Game_Screen_Repeat_Button);
    ads->ShowByVictory(AdsType::RewardedVideo, AdsManager::Victory_Screen_Next_Button);
    // The second victory is the one that the counter would let through, so here it is the
    // cool-down that has to stop it.
    ads->ShowByVictory(AdsType::RewardedVideo, AdsManager::Victory_Screen_Next_Button);
    EXPECT_EQ(Shown(), 0u);
    EXPECT_FALSE(world.Ads().Showing());

    // A forced advert skips the cool-down: it shows at the very moment when the three requests
    // above were turned away.
    ads->ShowForce(AdsType::Interstitial, AdsManager::Game_Screen_Hint_Button);
    EXPECT_EQ(Shown(), 1u);
    // Must hold before the next line looks inside the result, which is empty when no advert is up.
    ASSERT_TRUE(world.Ads().Showing());
    EXPECT_EQ(world.Ads().Showing()->placement, "Game_Screen_Hint_Button");
    EXPECT_TRUE(world.Logged(LogType::Warning, "InterstitialAdOpenedEvent"));
    EXPECT_TRUE(world.Logged(LogType::Warning, "InterstitialAdShowSucceededEvent"));

    // The report reaches the event list some time after the show, so the test waits for it before
    // it counts.
    ASSERT_TRUE(world.WaitForEvent("user_ads"));
    std::vector<nlohmann::json> sent = UserAds();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["placement/td8"], "Game_Screen_Hint_Button");
    EXPECT_EQ(sent[0]["ad_unit/td8"], "Interstitial");
    EXPECT_EQ(sent[0]["impressions/ui32"], 1);
}

TEST_F(AdsFixture, TwoReplaysHalfAMinuteApartShowOneAdvert)
{
    // One second more than the start-up minute, so the first request is allowed and starts a new
    // minute of its own.
    Wait(61);
    ads->ShowByOthers(AdsType::RewardedVideo, AdsManager::Game_Screen_Repeat_Button);
    EXPECT_EQ(Shown(), 1u);
    // The rewarded video stays in use until it is closed. Left open, it would block the later
    // requests and hide what the cool-down does.
    CloseAdvert();
    Wait(30);
    ads->ShowByOthers(AdsType::RewardedVideo, AdsManager::Game_Screen_Repeat_Button);
    EXPECT_EQ(Shown(), 1u);
    // 30 + 31 = 61 seconds after the shown advert. The refused request at 30 seconds must not have
    // restarted the minute, or the wait would last until 90 and this one would fail too.
    Wait(31);
    ads->ShowByOthers(AdsType::RewardedVideo, AdsManager::Game_Screen_Repeat_Button);
    EXPECT_EQ(Shown(), 2u);

    ASSERT_TRUE(world.WaitForEvent("user_ads", 2));
    for (const nlohmann::json& event : UserAds()) {
        EXPECT_EQ(event["placement/td8"], "Game_Screen_Repeat_Button");
        EXPECT_EQ(event["ad_unit/td8"], "RewardedVideo");
    }
}

TEST_F(AdsFixture, OnlyEverySecondVictoryTriesAnAdvert)
{
    std::vector<std::size_t> shownAfter;
    for (int victory = 1; victory <= 4; ++victory) {
        // Waits out the cool-down before each victory, so the counter is the one thing left that
        // can refuse an advert.
        Wait(61);
        ads->ShowByVictory(AdsType::RewardedVideo, AdsManager::Victory_Screen_Next_Button);
        shownAfter.push_back(Shown());
        CloseAdvert();
    }
    // Totals after victories 1 to 4: the first and third are turned away by the counter, the
    // second and fourth each add one show.
    EXPECT_EQ(shownAfter, (std::vector<std::size_t>{0, 1, 1, 2}));
    EXPECT_EQ(world.CountLogged(LogType::Log, "AdsManager victory counter not ready"), 2u);
    // Refused victories are counted as well, and the count is not reset after an advert; it simply
    // reaches 4.
    EXPECT_EQ(ads->victoryCount, 4);
}

TEST_F(AdsFixture, TheGameGoesOnWhileAnAdvertCoversTheScreen)
{
    // The advert is left open on purpose, so that the scene change below happens underneath it.
    ads->ShowForce(AdsType::RewardedVideo, AdsManager::Defeat_Screen_Skip_Button);
    ASSERT_NE(world.Ads().Card(), nullptr);
    world.Runtime().LoadScene("LobbyScene");
    world.Frames(2);
    EXPECT_EQ(world.Runtime().ActiveSceneName(), "LobbyScene");
    ASSERT_NE(world.Ads().Card(), nullptr);
    EXPECT_NE(world.Ads().Card()->Root(), nullptr) << "the card stays over the next scene";
}

TEST_F(AdsFixture, PauseIsPassedToTheSdk)
{
    // Both directions are checked, since an SDK that was paused but not resumed would be just as
    // wrong.
    world.Runtime().SetPaused(true);
    EXPECT_TRUE(world.Ads().IsPaused());
    world.Runtime().SetPaused(false);
    EXPECT_FALSE(world.Ads().IsPaused());
}

struct NotificationCase {
    const char* name;
    // Raises one SDK event with suitable arguments, so a single test body can serve events that
    // carry an error and events that carry nothing.
    std::function<void(Engine::Platform::AdvertisingSdk&)> raise;
    const char* warning;
};

class AdsNotifications : public AdsFixture, public testing::WithParamInterface<NotificationCase> {};

TEST_P(AdsNotifications, EachInterstitialNotificationWritesAWarning)
{
    // Start-up has already written warnings of its own, such as the one for a ready interstitial,
    // and they would spoil the exact comparison below.
    world.Console().Clear();
    GetParam().raise(world.Ads());
    // Comparing the whole list checks the text and also that one event writes one warning, not
    // two.
    EXPECT_EQ(world.Console().Texts(LogType::Warning), std::vector<std::string>{GetParam().warning});
}

using Sdk = Engine::Platform::AdvertisingSdk;
// The two failure events carry a code and a message. The expected warning holds the event's name
// and the message, without the code.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdsNotifications,
    testing::Values(
        NotificationCase{"Ready", [](Sdk& sdk) { sdk.InterstitialAdReadyEvent.Raise(); }, "InterstitialAdReadyEvent"},
        NotificationCase{"LoadFailed", [](Sdk& sdk) { sdk.InterstitialAdLoadFailedEvent.Raise({509, "no fill"}); },
                         "InterstitialAdLoadFailedEvent no fill"},
        NotificationCase{"ShowSucceeded", [](Sdk& sdk) { sdk.InterstitialAdShowSucceededEvent.Raise(); },
                         "InterstitialAdShowSucceededEvent"},
        NotificationCase{"ShowFailed",
                         [](Sdk& sdk) { sdk.InterstitialAdShowFailedEvent.Raise({520, "an advert is already showing"}); },
                         "InterstitialAdShowFailedEvent an advert is already showing"},
        NotificationCase{"Clicked", [](Sdk& sdk) { sdk.InterstitialAdClickedEvent.Raise(); }, "InterstitialAdClickedEvent"},
        NotificationCase{"Opened", [](Sdk& sdk) { sdk.InterstitialAdOpenedEvent.Raise(); }, "InterstitialAdOpenedEvent"},
        NotificationCase{"Closed", [](Sdk& sdk) { sdk.InterstitialAdClosedEvent.Raise(); }, "InterstitialAdClosedEvent"}),
    [](const testing::TestParamInfo<NotificationCase>& testInfo) { return std::string(testInfo.param.name); });

TEST_F(AdsFixture, ASecondInitKeepsOneHandlerEachAndTheManagerTakesThemAlongWhenDestroyed)
{
    auto raiseAll = [](Sdk& sdk) {
        sdk.InterstitialAdReadyEvent.Raise();
        sdk.InterstitialAdLoadFailedEvent.Raise({509, "no fill"});
        sdk.InterstitialAdShowSucceededEvent.Raise();
        sdk.InterstitialAdShowFailedEvent.Raise({520, "busy"});
        sdk.InterstitialAdClickedEvent.Raise();
        sdk.InterstitialAdOpenedEvent.Raise();
        sdk.InterstitialAdClosedEvent.Raise();
    };
    // Start-up has run Init once already. If a second call added handlers on top of the first
    // ones, the seven events would write 14 warnings.
    ads->Init();
    world.Console().Clear();
    raiseAll(world.Ads());
    EXPECT_EQ(world.Console().Texts(LogType::Warning).size(), 7u);

    // The SDK goes on living after the manager, so a handler left behind would be called for an
    // object that no longer exists. The frame after Destroy lets the removal finish.
    world.Runtime().Destroy(ads->GetGameObject());
    world.Frames(1);
    ASSERT_EQ(world.Runtime().FindObjectOfType<AdsManager>(), nullptr);
    world.Console().Clear();
    raiseAll(world.Ads());
    EXPECT_TRUE(world.Console().Texts(LogType::Warning).empty());
}

/// Interstitials take far longer to load than any test waits.
class AdsWithoutInterstitial : public AdsFixture {
protected:
    // The load time of 100000 seconds is far beyond the 91 seconds that the test below waits, so
    // the interstitial cannot become ready midway. Rewarded videos keep their default setting.
    AdsWithoutInterstitial() : AdsFixture(WorldSettings{.interstitialLoadSeconds = 100000}) {}
};

TEST_F(AdsWithoutInterstitial, ANotReadyAdvertIsSkippedUnreportedAndStillStartsTheCoolDown)
{
    // Gets past the start-up minute, so the request below is stopped by the missing advert and not
    // by the cool-down.
    Wait(61);
    ASSERT_FALSE(world.Ads().IsInterstitialReady());
    ads->ShowByOthers(AdsType::Interstitial, AdsManager::Game_Screen_Repeat_Button);
    EXPECT_EQ(world.CountLogged(LogType::Error, "Interstitial not ready"), 1u);
    EXPECT_EQ(Shown(), 0u);
    EXPECT_FALSE(world.Ads().Showing());

    Wait(30);
    // Asks for a rewarded video, which is available here, 30 seconds after the failed attempt. If
    // it does not show, the cool-down must be the reason.
    ads->ShowByOthers(AdsType::RewardedVideo, AdsManager::Game_Screen_Repeat_Button);
    EXPECT_EQ(Shown(), 0u) << "the failed attempt blocked rate-limited adverts for a minute";

    // Force passes the cool-down but not the readiness check, so the same error is logged a second
    // time.
    ads->ShowForce(AdsType::Interstitial, AdsManager::Defeat_Screen_Skip_Button);
    EXPECT_EQ(world.CountLogged(LogType::Error, "Interstitial not ready"), 2u);
    // Shows at once although the minute has not passed, which also proves that a rewarded video
    // was there all along.
    ads->ShowForce(AdsType::RewardedVideo, AdsManager::Defeat_Screen_Skip_Button);
    EXPECT_EQ(Shown(), 1u);
    ASSERT_TRUE(world.WaitForEvent("user_ads"));
    EXPECT_EQ(UserAds().size(), 1u) << "only the advert that showed was reported";
}

TEST(AdsManager, TheRewardedVideoNotAvailableIsAConsoleError)
{
    AppWorld world;
    world.Runtime().LoadScene("GameLevel");
    auto* ads = world.Runtime().FindObjectOfType<AdsManager>();
    ASSERT_NE(ads, nullptr);
    // The first call takes the one rewarded video and leaves it open, so the second finds none.
    // Forced calls keep the cool-down out of the picture.
    ads->ShowForce(AdsType::RewardedVideo, AdsManager::Victory_Screen_Next_Button);
    ads->ShowForce(AdsType::RewardedVideo, AdsManager::Victory_Screen_Next_Button);
    EXPECT_EQ(world.CountLogged(LogType::Error, "Rewarded video not Available"), 1u)
        << "the one rewarded video is in use until it is closed";
}

TEST(AdsManager, KindsWithoutAShowStillReport)
{
    AppWorld world;
    world.Runtime().LoadScene("GameLevel");
    auto* ads = world.Runtime().FindObjectOfType<AdsManager>();
    // A banner has no show behind it: the SDK displays nothing, yet the log line and the
    // statistics report are written as for the other kinds.
    ads->ShowForce(AdsType::Banner, AdsManager::Defeat_Screen_Repeat_Button);
    EXPECT_FALSE(world.Ads().Showing());
    EXPECT_EQ(world.CountLogged(LogType::Log, kShown), 1u);
    ASSERT_TRUE(world.WaitForEvent("user_ads"));
    for (const nlohmann::json& event : world.Events()) {
        if (event.value("type", "") == "user_ads") {
            EXPECT_EQ(event["ad_unit/td8"], "Banner");
        }
    }
}

/// A statistics or remote-log setting that is wrong, written into the run's build settings or environment.
struct StatisticsSettingCase {
    const char* name;
    const char* variable;  // nullptr: the fault is in the build settings file
    const char* value;     // the variable's value, or the file's project name
    const char* expected;  // part of the one console error
};

class AdsWithBadStatisticsSetting : public testing::TestWithParam<StatisticsSettingCase> {};

// A bad statistics setting must cost the run its statistics and nothing more. The test brings in
// one fault, starts the game from its first scene, and then checks the adverts, the later start-up
// steps and the single console error.
TEST_P(AdsWithBadStatisticsSetting, TheGameStartsWithAdvertsAndWithoutStatistics)
{
    const StatisticsSettingCase& c = GetParam();
    AppWorld world;
    // Lives to the end of the test, so the variable is still set while the scene below loads. It
    // stays empty when the fault goes into the settings file.
    std::optional<AppTest::ScopedEnv> variable;
    if (c.variable != nullptr) {
        variable.emplace(c.variable, std::string(c.value));
    } else {
        // Starts from the shipped settings and replaces one field, so the rest of the file stays
        // valid and the error can come from that field alone.
        std::ifstream shipped(TestCommon::AssetsDir() / "config" / "BuildSettings.json");
        nlohmann::json settings = nlohmann::json::parse(shipped);
        settings["StatisticsProjectName"] = c.value;
        std::filesystem::create_directories(world.AssetRoot() / "config");
        // The stream is a temporary and closes at the end of this statement, so the whole file is
        // on disk before the restart reads it.
        std::ofstream(world.AssetRoot() / "config" / "BuildSettings.json") << settings.dump();
        world.Restart();  // the resources index their roots when the runtime is made
    }
    world.Runtime().LoadScene("PreloadScene");
    world.Frames(2);

    EXPECT_FALSE(world.Runtime().QuitRequested());
    auto* ads = world.Runtime().FindObjectOfType<AdsManager>();
    ASSERT_NE(ads, nullptr);
    EXPECT_EQ(ads->AppKey(), "ec622d29");
    EXPECT_TRUE(world.Ads().IsInitialized(Engine::Platform::AdUnit::Interstitial));
    EXPECT_NE(world.Runtime().FindObjectOfType<SoundsManager>(), nullptr) << "start-up went on past the adverts";
    ASSERT_NE(Statistics::StatisticsManager::Instance(), nullptr);
    // The manager object exists but has no senders; that is how a run without statistics looks to
    // the rest of the game.
    EXPECT_EQ(Statistics::StatisticsManager::Instance()->Senders(), nullptr);

    std::vector<std::string> errors = world.Console().Texts(LogType::Error);
    // Exactly one error, so a fault is not reported again by later steps. The test for empty
    // protects back(), which must not be called on an empty list when the failure message is
    // built.
    ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors.back());
    EXPECT_NE(errors[0].find("no statistics this run"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(c.expected), std::string::npos) << errors[0];
    EXPECT_TRUE(world.Console().Texts(LogType::Exception).empty());
}

// One fault per case: a scheme that is not accepted, a path that ends in /log where /addlog is
// required, and an empty project name. Each expected text names the setting at fault.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdsWithBadStatisticsSetting,
    testing::Values(
        StatisticsSettingCase{"StatsUrlNotAnAddress", "FENCELINE_STATS_URL", "ftp://127.0.0.1/event",
                              "\"FENCELINE_STATS_URL\" must be"},
        StatisticsSettingCase{"FlogsUrlWithTheWrongPath", "FENCELINE_FLOGS_URL", "http://127.0.0.1:9/log",
                              "\"FENCELINE_FLOGS_URL\" must have a path ending in \"/addlog\""},
        StatisticsSettingCase{"EmptyProjectName", nullptr, "", "\"StatisticsProjectName\" must not be empty"}),
    [](const testing::TestParamInfo<StatisticsSettingCase>& testInfo) { return std::string(testInfo.param.name); });

// The statistics reports carry these names as the advert kind, so renaming one would change the
// data that is sent. The placement constant is checked for the same reason.
TEST(AdsType, NamesAreTheAdUnitNames)
{
    EXPECT_EQ(AdsTypeName(AdsType::RewardedVideo), "RewardedVideo");
    EXPECT_EQ(AdsTypeName(AdsType::Interstitial), "Interstitial");
    EXPECT_EQ(AdsTypeName(AdsType::Offerwall), "Offerwall");
    EXPECT_EQ(AdsTypeName(AdsType::Banner), "Banner");
    EXPECT_EQ(AdsManager::Victory_Screen_Next_Button, "Victory_Screen_Next_Button");
}

} // namespace
