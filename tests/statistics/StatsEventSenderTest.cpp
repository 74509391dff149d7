/*
 * Checks how the common parameters are computed from the registration date and the current time,
 * and how the sender attaches them to each event. Most tests call the static CommonFixedParameters
 * with settings that differ in a date or in the device's time zone, so they need no connection.
 * The others build a whole sender on a recording connection and look at the bodies, the
 * constructor's failure or the lifetimes. A date's kind decides the result: a local one is read in
 * the zone the test has set, a UTC one is not.
 */
#include "statistics/StatsEventSender.hpp"

#include "core/analytics/QuillAnalyticsEvent.hpp"
#include "core/utils/DateTimeExtensions.hpp"

#include "common/ConsoleCapture.hpp"
#include "core/analytics/AnalyticsTestSupport.hpp"
#include "statistics/StatisticsTestSupport.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using namespace Quillhaven::QuillCore;
using namespace Quillhaven::QuillCore::AnalyticsSystem;
using Statistics::StatsEventSender;
using Statistics::StatsEventSenderSettings;
using Statistics::TimeZoneInfo;
using StatisticsTest::ScopedTimeZone;
using Utils::DateTime;
using Utils::DateTimeExtensions;
using Utils::DateTimeKind;
using Utils::TimeSpan;

// A fixed offset of three hours without daylight saving, so the expected values do not depend on
// the machine's time zone database.
TimeZoneInfo Moscow()
{
    return TimeZoneInfo::CreateCustomTimeZone("Moscow Time", TimeSpan(3, 0, 0), "(UTC+03:00) Moscow Time", "Moscow Time");
}

// Complete settings except for the connection, which a test that constructs a sender has to fill
// in itself.
StatsEventSenderSettings Settings(DateTime regDate, DateTime now)
{
    StatsEventSenderSettings settings;
    settings.projectName = "fenceline";
    settings.statsEndpoint = "http://127.0.0.1:1/event";
    settings.flogsEndpoint = "http://127.0.0.1:1/addlog";
    settings.applicationVersion = "0.1.0";
    settings.deviceUniqueIdentifier = "device";
    settings.advertiserIdentifier = "advertiser";
    settings.campaignName = "Unknown";
    settings.attributionDeviceIdentifier = "";
    settings.regDate = regDate;
    settings.visits = 4;
    settings.moscowTimeZone = Moscow();
    settings.now = now;
    return settings;
}

// Reads a number whichever width it was stored in: the dates are 64-bit, regAge and hour 32-bit.
// The value is returned without conversion, so for those two it is hours. The key must exist,
// because the result of Find is used unchecked, and a value that is not an integer throws.
std::int64_t Seconds(const AnalyticsParameters& parameters, std::string_view key)
{
    const AnalyticsValue& value = parameters.Find(key)->value;
    if (const auto* wide = std::get_if<std::int64_t>(&value)) {
        return *wide;
    }
    return std::get<std::int32_t>(value);
}

// A local reading of 09:30 with no zone of its own; the zone scope in each test decides which
// moment it means.
const DateTime registeredLocal(2024, 3, 10, 9, 30, 0, DateTimeKind::Local);

// The order is compared with the list that the event tests expect, so both change together. Full
// keys carry the type suffix, as in "uid/s", while Find takes the bare name.
TEST(StatsEventSenderTest, CommonParametersComeInTheirOrderWithTheirTypes)
{
    ScopedTimeZone zone("MSK-3");
    auto parameters = StatsEventSender::CommonFixedParameters(Settings(registeredLocal, registeredLocal.AddHours(2)));
    std::vector<std::string> keys;
    for (const auto& parameter : parameters) {
        keys.push_back(parameter.GetFullKey());
    }
    EXPECT_EQ(keys, StatisticsTest::CommonKeys());
    EXPECT_EQ(std::get<std::string>(parameters.Find("uid")->value), "device");
    EXPECT_EQ(std::get<std::string>(parameters.Find("advertising_id")->value), "advertiser");
    EXPECT_EQ(std::get<std::string>(parameters.Find("partner")->value), "Unknown");
    EXPECT_EQ(std::get<std::string>(parameters.Find("appsflyer_id")->value), "");
    EXPECT_EQ(std::get<std::string>(parameters.Find("env")->value), "Android");
    EXPECT_TRUE(std::holds_alternative<std::int64_t>(parameters.Find("regdate")->value));
    EXPECT_TRUE(std::holds_alternative<std::int64_t>(parameters.Find("true_regdate")->value));
    EXPECT_TRUE(std::holds_alternative<std::int32_t>(parameters.Find("regAge")->value));
    EXPECT_TRUE(std::holds_alternative<std::int32_t>(parameters.Find("hour")->value));
    EXPECT_EQ(std::get<std::int32_t>(parameters.Find("visits")->value), 4);
}

// Only the hours part of age plus twelve hours is kept, so whole days drop out. An age of 13 hours
// gives 25, which is 1 day and 1 hour, hence 1. For 9 days and 5 hours the sum is 9 days and 17
// hours, hence 17, and 11.99 hours gives 23 because fractions are cut.
TEST(StatsEventSenderTest, RegAgeIsTheHoursFieldOfTheAgePlusTwelveHours)
{
    struct Case {
        double hoursAgo;
        std::int32_t regAge;
    };
    for (const Case& c : {Case{2, 14}, Case{13, 1}, Case{0, 12}, Case{11.99, 23}, Case{36, 0}, Case{24 * 9 + 5, 17}}) {
        auto parameters = StatsEventSender::CommonFixedParameters(Settings(registeredLocal, registeredLocal.AddHours(c.hoursAgo)));
        EXPECT_EQ(Seconds(parameters, "regAge"), c.regAge) << c.hoursAgo;
    }
}

// The shift is three hours minus the device's own offset. At UTC-5 that is 3 + 5 = 8 hours
// forward, and at UTC+5:30 it is 3 - 5.5 = -2.5 hours, the -150 minutes in the table.
TEST(StatsEventSenderTest, TrueRegDateOnTheFirstRunMovesTheLocalReadingToUtcPlus3)
{
    struct Case {
        const char* tz;
        std::int64_t shiftMinutes;
    };
    // A local registration date is read in the device's zone: at UTC+3 nothing moves, at UTC-5 eight hours.
    for (const Case& c : {Case{"MSK-3", 0}, Case{"EST+5", 8 * 60}, Case{"UTC0", 3 * 60}, Case{"IST-5:30", -150}}) {
        ScopedTimeZone zone(c.tz);
        auto parameters = StatsEventSender::CommonFixedParameters(Settings(registeredLocal, registeredLocal.AddHours(1)));
        std::int64_t regdate = Seconds(parameters, "regdate");
        EXPECT_EQ(regdate, DateTimeExtensions::ToUnixTimestamp(registeredLocal));
        EXPECT_EQ(Seconds(parameters, "true_regdate"), regdate + c.shiftMinutes * 60) << c.tz;
    }
}

// A date that went through the stored seconds comes back as UTC, so the device's zone no longer
// plays a part in the conversion.
TEST(StatsEventSenderTest, TrueRegDateOnLaterRunsAddsThreeHoursWhateverTheZone)
{
    DateTime rebuilt = DateTimeExtensions::FromUnixTimestamp(DateTimeExtensions::ToUnixTimestamp(registeredLocal));
    ASSERT_EQ(rebuilt.Kind(), DateTimeKind::Utc);
    for (const char* tz : {"MSK-3", "EST+5"}) {
        ScopedTimeZone zone(tz);
        auto parameters = StatsEventSender::CommonFixedParameters(Settings(rebuilt, registeredLocal.AddDays(3)));
        EXPECT_EQ(Seconds(parameters, "true_regdate"), Seconds(parameters, "regdate") + 3 * 3600) << tz;
        // 3 days minus the 3 hours the conversion added: 2 whole days.
        EXPECT_EQ(Seconds(parameters, "true_regage"), 2) << tz;
    }
}

// Noon is first taken to UTC and then moved three hours on. At UTC-5 it is 17:00 UTC and so 20,
// and at UTC+9 it is 03:00 UTC and so 6. POSIX zones written this way have no daylight rule, so
// the July date changes nothing.
TEST(StatsEventSenderTest, HourIsTheCurrentHourAtUtcPlus3)
{
    const DateTime noon(2024, 7, 1, 12, 0, 0, DateTimeKind::Local);
    struct Case {
        const char* tz;
        std::int32_t hour;
    };
    for (const Case& c : {Case{"MSK-3", 12}, Case{"EST+5", 20}, Case{"JST-9", 6}}) {
        ScopedTimeZone zone(c.tz);
        auto parameters = StatsEventSender::CommonFixedParameters(Settings(registeredLocal, noon));
        EXPECT_EQ(Seconds(parameters, "hour"), c.hour) << c.tz;
    }
}

// Two event types go through the same sender, and neither has parameters of its own, so the
// expected keys are just the completion. Comparing the full key list also catches a doubled or
// misplaced env.
TEST(StatsEventSenderTest, EveryEventCarriesOneEnvAndNoOs)
{
    TestCommon::ConsoleCapture console;
    auto connection = std::make_shared<AnalyticsTest::RecordingConnection>();
    auto settings = Settings(registeredLocal, registeredLocal);
    settings.connection = connection;
    StatsEventSender sender(settings);
    EXPECT_EQ(console.Texts(Engine::LogType::Log), std::vector<std::string>{"Init StatsEventSender"});
    EXPECT_EQ(sender.HttpSender(), connection);
    EXPECT_EQ(sender.Flogs()->Version(), "2");

    for (const char* type : {"registration", "errors"}) {
        sender.AnaliticsManager().SendEvent(std::make_shared<QuillAnalyticsEvent>(type));
    }
    // Has to hold before the loop, which reads the bodies of requests 0 and 1.
    ASSERT_EQ(connection->requests.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        auto body = nlohmann::ordered_json::parse(connection->Body(i));
        EXPECT_EQ(StatisticsTest::Keys(body[0]), StatisticsTest::WithCompletion({}));
        EXPECT_EQ(body[0]["env/s"], "Android");
        EXPECT_FALSE(body[0].contains("os/pd16"));
        EXPECT_EQ(body[0]["project"], "fenceline");
        EXPECT_EQ(body[0]["version/pd16"], "0.1.0");
    }
    EXPECT_EQ(connection->requests[0]->RequestUri()->ToString(), "http://127.0.0.1:1/event");
}

// The constructor throws, so no sender exists with an empty version. It is built inside the lambda
// so that the helper can catch the exception and return its text.
TEST(StatsEventSenderTest, AnEmptyVersionStopsTheConstruction)
{
    auto settings = Settings(registeredLocal, registeredLocal);
    settings.applicationVersion = "";
    settings.connection = std::make_shared<AnalyticsTest::RecordingConnection>();
    EXPECT_EQ(AnalyticsTest::MessageOf([&] { StatsEventSender sender(settings); }), "buildVersion can not be null or empty!");
}

// With the device at UTC-5, a local 10:00 is 15:00 UTC and 18:00 in Moscow. The same reading
// marked as UTC is 13:00 in Moscow and 05:00 on the device.
TEST(TimeZoneInfoTest, ConvertsByTheValuesKind)
{
    ScopedTimeZone zone("EST+5");
    const DateTime reading(2024, 1, 1, 10, 0, 0, DateTimeKind::Local);
    TimeZoneInfo moscow = Moscow();
    EXPECT_EQ(moscow.Id(), "Moscow Time");
    EXPECT_EQ(moscow.DisplayName(), "(UTC+03:00) Moscow Time");
    EXPECT_EQ(moscow.StandardName(), "Moscow Time");
    EXPECT_FALSE(moscow.SupportsDaylightSavingTime());
    EXPECT_EQ(TimeZoneInfo::ConvertTime(reading, moscow).Hour(), 18);
    EXPECT_EQ(TimeZoneInfo::ConvertTime(DateTime::SpecifyKind(reading, DateTimeKind::Utc), moscow).Hour(), 13);
    EXPECT_EQ(TimeZoneInfo::ConvertTime(reading, TimeZoneInfo::Utc()).Hour(), 15);
    EXPECT_EQ(TimeZoneInfo::ConvertTime(DateTime::SpecifyKind(reading, DateTimeKind::Utc), TimeZoneInfo::Local()).Hour(), 5);
    EXPECT_EQ(TimeZoneInfo::Local().GetUtcOffset(reading), TimeSpan(-5, 0, 0));
    EXPECT_EQ(TimeZoneInfo::Local().BaseUtcOffset(), TimeSpan(-5, 0, 0));
    EXPECT_EQ(moscow.GetUtcOffset(reading), TimeSpan(3, 0, 0));
}

// An unanswered request must not own the objects that wait for its answer, or they would outlive
// the sender. The weak pointers show whether anything still holds them.
TEST(StatsEventSenderTest, RequestsInFlightDoNotKeepThePipelineAlive)
{
    TestCommon::ConsoleCapture console;
    auto connection = std::make_shared<AnalyticsTest::RecordingConnection>();
    // Leaves the request without an answer, so it is still pending when the sender is destroyed.
    connection->deferred = true;
    std::weak_ptr<AnalyticsTest::RecordingConnection> weakConnection = connection;
    auto settings = Settings(registeredLocal, registeredLocal);
    settings.connection = connection;
    connection.reset();
    auto sender = std::make_unique<StatsEventSender>(settings);
    // The settings hold their own shared pointer. Unless it is dropped as well, the connection
    // would stay alive whatever the sender does.
    settings.connection.reset();
    sender->AnaliticsManager().SendEvent(std::make_shared<QuillAnalyticsEvent>("never_answered"));
    std::weak_ptr<Flogs::IFlogsManager> weakFlogs = sender->Flogs();
    sender.reset();
    EXPECT_TRUE(weakConnection.expired());
    EXPECT_TRUE(weakFlogs.expired());
}

} // namespace
