/*
 * Drives the statistics manager through the runs of one installation and checks what it stores in
 * the preferences and what it sends. Each test starts one or more runs on the same data directory,
 * moves the manual clock or the focus between steps, and reads the recorded requests back as JSON
 * events. A new run inherits its state through the preferences, while the clock, the console
 * capture and the connection live on in the fixture. Recorded requests therefore pile up across
 * runs, so a test clears them when it wants just the events of its next step.
 */
#include "statistics/StatisticsManager.hpp"

#include "core/utils/DateTimeExtensions.hpp"
#include "engine/platform/attribution/AdvertiserIdentifierSource.hpp"
#include "engine/runtime/Runtime.hpp"

#include "common/ConsoleCapture.hpp"
#include "common/TempDir.hpp"
#include "common/TestPaths.hpp"
#include "core/analytics/AnalyticsTestSupport.hpp"
#include "statistics/StatisticsTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace Quillhaven::QuillCore;
using Statistics::StatisticsManager;
using StatisticsTest::Keys;
using StatisticsTest::ScopedTimeZone;
using StatisticsTest::WithCompletion;
using Utils::DateTime;
using Utils::DateTimeExtensions;
using Utils::DateTimeKind;

/// One installation across runs: the data dir survives, each run gets a new engine runtime with the
/// shipped assets, a manual wall clock and a connection that records every request.
class StatisticsManagerTest : public ::testing::Test {
protected:
    // Tears the previous run down completely before building the next, so two runs never share the
    // data directory. A reference returned by an earlier call must not be used after this one.
    // Without assets the runtime gets no asset roots, which leaves the manager without its build
    // settings.
    StatisticsManager& StartRun(bool withAssets = true)
    {
        manager = nullptr;
        runtime.reset();
        Engine::RuntimeSettings settings;
        settings.dataDir = data.Path();
        if (withAssets) {
            settings.assetRoots = {TestCommon::AssetsDir()};
        }
        runtime = std::make_unique<Engine::Runtime>(settings);
        // Systems go in before the manager is initialised, because Init already sends events that
        // carry the values taken from them.
        for (auto& system : systems) {
            runtime->AddSystem(system);
        }
        manager = &AddManager();
        manager->Init();
        return *manager;
    }

    // Creates a manager on the current runtime without initialising it, so a test can add a second
    // one next to the one StartRun made.
    StatisticsManager& AddManager()
    {
        Engine::ObjectRef object = runtime->CreateObject("StatisticsManager");
        Statistics::StatisticsManagerSettings settings;
        // The clock reads the fixture's member on each call, so moving the time forward also
        // affects a manager that is already running.
        settings.clock = [this] { return now; };
        settings.connection = connection;
        return object->AddComponent<StatisticsManager>(settings);
    }

    // Each request body is a JSON array, of which the first element is taken, so index i here is
    // the event of request i. The ordered JSON type keeps the keys as sent, which lets the tests
    // compare their order too.
    std::vector<nlohmann::ordered_json> Events() const
    {
        std::vector<nlohmann::ordered_json> events;
        for (std::size_t i = 0; i < connection->requests.size(); ++i) {
            events.push_back(nlohmann::ordered_json::parse(connection->Body(i))[0]);
        }
        return events;
    }
    std::vector<std::string> Types() const
    {
        std::vector<std::string> types;
        for (const auto& event : Events()) {
            types.push_back(event["type"]);
        }
        return types;
    }
    std::int64_t NowSeconds() const { return DateTimeExtensions::ToUnixTimestamp(now); }
    // Valid only after StartRun, since there is no runtime before it. The reference belongs to the
    // current run and has to be fetched again after a restart.
    Engine::Preferences& Prefs() { return runtime->Prefs(); }

    // Declared first, so the zone is already set while the other members are built and is restored
    // last. In the same way the runtime, declared after the data directory and the connection, is
    // destroyed before them.
    ScopedTimeZone zone{"MSK-3"};
    TestCommon::ConsoleCapture console;
    TestCommon::TempDir data;
    DateTime now{2024, 3, 10, 12, 0, 0, DateTimeKind::Local};
    std::shared_ptr<AnalyticsTest::RecordingConnection> connection = std::make_shared<AnalyticsTest::RecordingConnection>();
    // Handed to each runtime that StartRun builds. A test has to fill it before starting the run.
    std::vector<std::shared_ptr<Engine::RuntimeSystem>> systems;
    std::unique_ptr<Engine::Runtime> runtime;
    // Not owning: the component goes away with its runtime, which is why StartRun clears this
    // pointer first.
    StatisticsManager* manager = nullptr;
};

// Registration has to come before the session start, and both must carry the same common
// parameters. The age is zero here, so regAge is 0 + 12 = 12, and noon at UTC+3 stays hour 12.
TEST_F(StatisticsManagerTest, FirstRunRegistersThenStartsTheSession)
{
    StatisticsManager& m = StartRun();
    EXPECT_EQ(StatisticsManager::Instance(), &m);
    EXPECT_EQ(Prefs().GetString("AppId"), runtime->GetDevice().DeviceUniqueIdentifier());
    EXPECT_EQ(Prefs().GetString("RegDateKey"), std::to_string(NowSeconds()));
    EXPECT_EQ(Prefs().GetInt("VisitsKey"), 1);
    // On the first run the date comes straight from the clock and stays local. Later runs rebuild
    // it from the stored seconds as UTC, which changes how true_regdate is computed.
    EXPECT_EQ(m.RegDate().Kind(), DateTimeKind::Local);

    ASSERT_EQ(Types(), (std::vector<std::string>{"registration", "session_start"}));
    auto events = Events();
    EXPECT_EQ(Keys(events[0]), WithCompletion({"date/datetime"}));
    EXPECT_EQ(events[0]["date/datetime"], NowSeconds());
    EXPECT_EQ(Keys(events[1]), WithCompletion({"last_visit/datetime", "session_id/ui64", "date/datetime"}));
    EXPECT_EQ(events[1]["session_id/ui64"], 1);
    EXPECT_EQ(events[1]["last_visit/datetime"], NowSeconds());
    for (const auto& event : events) {
        EXPECT_EQ(event["uid/s"], runtime->GetDevice().DeviceUniqueIdentifier());
        EXPECT_EQ(event["regdate/datetime"], NowSeconds());
        EXPECT_EQ(event["true_regdate/datetime"], NowSeconds());  // registered on a device at UTC+3
        EXPECT_EQ(event["visits/ui64"], 1);
        EXPECT_EQ(event["regAge/ui64"], 12);
        EXPECT_EQ(event["hour/pd8"], 12);
        EXPECT_EQ(event["partner/pd64"], "Unknown");
        EXPECT_EQ(event["advertising_id/s"], "00000000-0000-0000-0000-000000000000");
        EXPECT_EQ(event["appsflyer_id/s"], runtime->GetDevice().DeviceUniqueIdentifier());
    }
    auto logs = console.Texts(Engine::LogType::Log);
    EXPECT_NE(std::find(logs.begin(), logs.end(), "Init StatisticsManager"), logs.end());
    EXPECT_NE(std::find(logs.begin(), logs.end(), "Init StatsEventSender"), logs.end());
    EXPECT_TRUE(m.Attribution()->IsInitialised());
    EXPECT_EQ(m.Attribution()->CallbackObjectName(), "StatisticsManager");
}

// Two hours later the stored date is kept and no second registration is sent. The visit count goes
// from 1 to 2 and serves as the session id, and regAge becomes 2 + 12 = 14.
TEST_F(StatisticsManagerTest, SecondRunCountsTheVisitWithoutRegistering)
{
    StartRun();
    std::int64_t registered = NowSeconds();
    now = now.AddHours(2);
    connection->requests.clear();
    StatisticsManager& m = StartRun();

    EXPECT_EQ(Prefs().GetInt("VisitsKey"), 2);
    EXPECT_EQ(m.RegDate().Kind(), DateTimeKind::Utc);
    ASSERT_EQ(Types(), std::vector<std::string>{"session_start"});
    auto event = Events()[0];
    EXPECT_EQ(event["session_id/ui64"], 2);
    EXPECT_EQ(event["visits/ui64"], 2);
    EXPECT_EQ(event["regdate/datetime"], registered);
    // The rebuilt date is read as UTC: three hours are added even on a device at UTC+3.
    EXPECT_EQ(event["true_regdate/datetime"], registered + 3 * 3600);
    EXPECT_EQ(event["regAge/ui64"], 14);
}

// Registers at UTC+3, then runs at UTC-5 two days later. The registration date still moves by
// three hours, so the age is 2 days less 3 hours, which is 1 whole day. Noon at UTC-5 is 17:00
// UTC, hence hour 20.
TEST_F(StatisticsManagerTest, SecondRunInAnotherZone)
{
    StartRun();
    std::int64_t registered = NowSeconds();
    connection->requests.clear();
    ScopedTimeZone west("EST+5");
    now = now.AddDays(2);
    StartRun();
    auto event = Events()[0];
    EXPECT_EQ(event["true_regdate/datetime"], registered + 3 * 3600);
    EXPECT_EQ(event["true_regage/ui64"], 1);
    EXPECT_EQ(event["hour/pd8"], 20);
}

// Losing focus stores the last visit and ends the session, and regaining it counts a visit and
// starts the next session. The duration is cut to whole seconds, so 95.7 becomes 95.
TEST_F(StatisticsManagerTest, LosingAndRegainingFocusEndsAndStartsSessions)
{
    StatisticsManager& m = StartRun();
    std::int64_t firstLastVisit = NowSeconds();
    connection->requests.clear();

    now = now.AddSeconds(95.7);
    runtime->SetFocus(false);
    EXPECT_EQ(Prefs().GetString("LastVisit"), std::to_string(NowSeconds()));
    now = now.AddSeconds(30);
    runtime->SetFocus(true);

    ASSERT_EQ(Types(), (std::vector<std::string>{"session_end", "session_start"}));
    auto events = Events();
    EXPECT_EQ(Keys(events[0]), WithCompletion({"session_id/ui64", "session_duration/ui64", "date/datetime"}));
    EXPECT_EQ(events[0]["session_id/ui64"], 1);
    EXPECT_EQ(events[0]["session_duration/ui64"], 95);
    EXPECT_EQ(events[1]["session_id/ui64"], 2);
    EXPECT_EQ(events[1]["last_visit/datetime"], firstLastVisit);  // read once per run
    EXPECT_EQ(events[1]["date/datetime"], NowSeconds());
    // The common parameters keep their start-up values.
    EXPECT_EQ(events[1]["visits/ui64"], 1);
    // The stored count and the manager's own count have moved to 2, although the event just sent
    // still says 1 visit.
    EXPECT_EQ(Prefs().GetInt("VisitsKey"), 2);
    EXPECT_EQ(m.Visits(), 2);
    EXPECT_EQ(m.SessionStart(), now);
}

// The time stored when focus was lost survives the restart and is what the next session start
// reports, not the time of that start an hour later.
TEST_F(StatisticsManagerTest, LastVisitOfAPreviousRunIsSent)
{
    StartRun();
    now = now.AddMinutes(5);
    runtime->SetFocus(false);
    std::int64_t leftAt = NowSeconds();
    connection->requests.clear();
    now = now.AddHours(1);
    StartRun();
    EXPECT_EQ(Events()[0]["last_visit/datetime"], leftAt);
}

// The level index and the number of completed levels go in zero-based and come out one higher: 0
// is sent as 1 and 4 as 5. The blocks used and the difficulty are sent unchanged, and the log line
// keeps the zero-based index.
TEST_F(StatisticsManagerTest, UserProgressionSendsOneBasedCounts)
{
    StartRun();
    connection->requests.clear();
    // Drops the start-up messages, so that the first log entry is the one written by the
    // progression call.
    console.Clear();
    manager->SendUserProgression(0, "Farm 1", "level_start", 3, 4, 2);
    ASSERT_EQ(Types(), std::vector<std::string>{"user_progression"});
    auto event = Events()[0];
    EXPECT_EQ(Keys(event), WithCompletion({"session_id/ui64", "last_visit/datetime", "playing_level_id/ui64",
                                           "playing_level_name/td32", "reason/td32", "blocks_used/ui64",
                                           "total_playing_levels_completed/ui64", "difficulty/td32", "date/datetime"}));
    EXPECT_EQ(event["playing_level_id/ui64"], 1);
    EXPECT_EQ(event["total_playing_levels_completed/ui64"], 5);
    EXPECT_EQ(event["playing_level_name/td32"], "Farm 1");
    EXPECT_EQ(event["reason/td32"], "level_start");
    EXPECT_EQ(event["blocks_used/ui64"], 3);
    EXPECT_EQ(event["difficulty/td32"], 2);
    EXPECT_EQ(console.Texts(Engine::LogType::Log).front(), "level_start playingLevelId: 0 name Farm 1");
}

TEST_F(StatisticsManagerTest, UserAdsNamesPlacementAndUnit)
{
    StartRun();
    connection->requests.clear();
    manager->SendUserAds(1, "Victory_Screen_Next_Button", "RewardedVideo");
    // With at() a missing request fails the test with an exception instead of reading past the end
    // of the vector.
    auto event = Events().at(0);
    EXPECT_EQ(Keys(event), WithCompletion({"last_visit/datetime", "session_id/ui64", "impressions/ui32",
                                           "placement/td8", "ad_unit/td8", "date/datetime"}));
    EXPECT_EQ(event["type"], "user_ads");
    EXPECT_EQ(event["impressions/ui32"], 1);
    EXPECT_EQ(event["placement/td8"], "Victory_Screen_Next_Button");
    EXPECT_EQ(event["ad_unit/td8"], "RewardedVideo");
}

// While one manager is registered as the instance, initialising another sends nothing, counts no
// visit and creates no senders. If both reacted to the focus change, the count would end at 3
// instead of 2.
TEST_F(StatisticsManagerTest, ASecondManagerChangesNothing)
{
    StatisticsManager& first = StartRun();
    connection->requests.clear();
    StatisticsManager& second = AddManager();
    second.Init();
    EXPECT_EQ(StatisticsManager::Instance(), &first);
    EXPECT_TRUE(connection->requests.empty());
    EXPECT_EQ(Prefs().GetInt("VisitsKey"), 1);
    EXPECT_EQ(second.Senders(), nullptr);
    runtime->SetFocus(true);  // only the initialised manager counts the visit
    EXPECT_EQ(Prefs().GetInt("VisitsKey"), 2);
}

// The stored texts include plain words, a number too large for 64 bits, digits followed by
// letters, and the largest 64-bit value, which parses but lies beyond what a date can hold. Each
// is replaced with one warning, and the installation is not registered again.
TEST_F(StatisticsManagerTest, ADamagedRegistrationDateIsReplacedByNow)
{
    StartRun();
    for (const char* stored : {"not a date", "", "99999999999999999999", "12abc", "9223372036854775807"}) {
        Prefs().SetString("RegDateKey", stored);
        Prefs().Save();
        connection->requests.clear();
        console.Clear();
        // Moving the clock on each pass makes the expected replacement differ from the one written
        // in the pass before.
        now = now.AddHours(1);
        StatisticsManager& m = StartRun();

        EXPECT_EQ(Prefs().GetString("RegDateKey"), std::to_string(NowSeconds())) << stored;
        EXPECT_EQ(m.RegDate(), now);
        auto warnings = console.Texts(Engine::LogType::Warning);
        ASSERT_EQ(warnings.size(), 1u) << stored;
        EXPECT_NE(warnings[0].find("RegDateKey"), std::string::npos);
        ASSERT_EQ(Types(), std::vector<std::string>{"session_start"}) << stored;
        EXPECT_EQ(Events()[0]["regdate/datetime"], NowSeconds());
        EXPECT_TRUE(console.Texts(Engine::LogType::Exception).empty());
    }
}

// The first pass goes from 2147483646 to 2147483647, the largest 32-bit int. The second starts
// from that value and must stay there, because one more would overflow. The session is still sent
// with the capped number as its id.
TEST_F(StatisticsManagerTest, TheVisitCountStopsAtItsLargestValue)
{
    StartRun();
    for (int run = 0; run < 2; ++run) {
        if (run == 0) {
            Prefs().SetInt("VisitsKey", 2147483646);
            Prefs().Save();
        }
        connection->requests.clear();
        StatisticsManager& m = StartRun();
        EXPECT_EQ(Prefs().GetInt("VisitsKey"), 2147483647) << "run " << run;
        EXPECT_EQ(m.Visits(), 2147483647) << "run " << run;
        ASSERT_EQ(Types(), std::vector<std::string>{"session_start"});
        EXPECT_EQ(Events()[0]["session_id/ui64"], 2147483647) << "run " << run;
    }
}

// Surrounding blanks and a leading plus sign do not make a stored date damaged. An unreadable last
// visit falls back to the current time.
TEST_F(StatisticsManagerTest, StoredValuesWithBlanksAndSignsAreRead)
{
    StartRun();
    Prefs().SetString("RegDateKey", " +1700000000 ");
    Prefs().SetString("LastVisit", "garbage");
    Prefs().Save();
    connection->requests.clear();
    StatisticsManager& m = StartRun();
    EXPECT_EQ(DateTimeExtensions::ToUnixTimestamp(m.RegDate()), 1700000000);
    EXPECT_EQ(Events()[0]["last_visit/datetime"], NowSeconds());
}

// Visits are still counted on start and on regained focus, from 1 to 2, while the sending calls do
// nothing because there are no senders.
TEST_F(StatisticsManagerTest, WithoutBuildSettingsTheGameGoesOnWithoutStatistics)
{
    StatisticsManager& m = StartRun(false);
    EXPECT_EQ(m.Senders(), nullptr);
    EXPECT_EQ(Prefs().GetInt("VisitsKey"), 1);
    EXPECT_FALSE(console.Texts(Engine::LogType::Error).empty());
    m.SendUserProgression(1, "x", "level_complete", 0, 0, 0);
    runtime->SetFocus(false);
    runtime->SetFocus(true);
    EXPECT_TRUE(connection->requests.empty());
    EXPECT_EQ(Prefs().GetInt("VisitsKey"), 2);
}

// The partner is the campaign name, not the media source. The manager must use the SDK object
// found in the runtime rather than one of its own, as the pointer comparison shows.
TEST_F(StatisticsManagerTest, TheSdksValuesAreTakenFromTheRuntimesSystems)
{
    class FixedAdvertiser : public Engine::Platform::AdvertiserIdentifierSource {
    public:
        std::string AdvertiserIdentifier() const override { return "ad-id-7"; }
    };
    auto attribution = std::make_shared<Engine::Platform::AttributionSdk>();
    // The conversion data is delivered before the run starts, because the common parameters are
    // fixed at start-up and the first event already has to contain the campaign.
    attribution->Init("k", "b", "o");
    attribution->DeliverConversionData({{"campaign", "spring"}, {"media_source", "x"}});
    systems = {attribution, std::make_shared<FixedAdvertiser>()};
    StatisticsManager& m = StartRun();
    EXPECT_EQ(m.Attribution(), attribution.get());
    auto event = Events().at(0);
    EXPECT_EQ(event["partner/pd64"], "spring");
    EXPECT_EQ(event["advertising_id/s"], "ad-id-7");
    EXPECT_EQ(event["appsflyer_id/s"], attribution->DeviceIdentifier());
}

} // namespace
