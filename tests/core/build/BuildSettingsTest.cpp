#include "core/build/BuildSettings.hpp"

#include "core/errors/SystemExceptions.hpp"

#include "common/MessageOf.hpp"
#include "common/ScopedEnv.hpp"
#include "common/TestPaths.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <string_view>

namespace {

using Quillhaven::QuillCore::FormatException;
using Quillhaven::QuillCore::IOException;
using Quillhaven::QuillCore::BuildUtils::BuildSettings;

using TestCommon::MessageOf;
using TestCommon::ScopedEnv;

// Reads and parses the file anew on each call, so a caller may change its copy without affecting
// another test or table row.
nlohmann::json ShippedJson()
{
    std::ifstream in(TestCommon::AssetsDir() / "config" / "BuildSettings.json");
    return nlohmann::json::parse(in);
}

TEST(BuildSettingsTest, TheShippedFilePointsAtTheLocalSink)
{
    ScopedEnv stats(BuildSettings::StatsUrlVariable, nullptr);
    ScopedEnv flogs(BuildSettings::FlogsUrlVariable, nullptr);
    BuildSettings settings = BuildSettings::LoadFile(TestCommon::AssetsDir() / "config" / "BuildSettings.json");
    // The port comes from the settings themselves, so the shipped file may change it freely as
    // long as the endpoints change with it.
    std::string sink = "http://127.0.0.1:" + std::to_string(settings.LocalSinkPort);
    EXPECT_EQ(settings.StatisticsEndpointProduction, sink + "/event");
    EXPECT_EQ(settings.RemoteLogEndpointProduction, sink + "/addlog");
    // Just the start is compared for the development endpoints, which leaves their paths open.
    EXPECT_TRUE(settings.StatisticsEndpointDevelopment.starts_with(sink));
    EXPECT_TRUE(settings.RemoteLogEndpointDevelopment.starts_with(sink));
    EXPECT_FALSE(settings.StatisticsProjectName.empty());
    EXPECT_FALSE(settings.BundleIdentifier.empty());
    // Checks lengths alone, so replacing a key in the shipped file with another of the right form
    // needs no change here.
    EXPECT_EQ(settings.AdvertisingAppKeyAndroid.size(), 8u);
    EXPECT_EQ(settings.AdvertisingAppKeyIos.size(), 8u);
    EXPECT_EQ(settings.AttributionDeveloperKey.size(), 22u);
}

TEST(BuildSettingsTest, EveryFaultNamesTheMember)
{
    struct Case {
        const char* member;
        // Because null stands for removal, this table cannot express a member that is present with
        // a JSON null.
        nlohmann::json value;  // null: the member is removed
        const char* expected;
    };
    // Some values are wrong in one respect only. "1234567g" has the right 8 characters but g is no
    // hexadecimal digit, and "abcdefghijklmnopqrstu!" has the right 22 but ends in a character
    // that is neither letter nor digit. They reach the character check, where "1234567" and "abc"
    // already fail on length.
    const Case cases[] = {
        {"StatisticsProjectName", nullptr, "\"StatisticsProjectName\" is missing"},
        {"StatisticsProjectName", "", "\"StatisticsProjectName\" must not be empty"},
        {"StatisticsProjectName", 5, "\"StatisticsProjectName\" must be a text"},
        {"StatisticsEndpointProduction", "ftp://127.0.0.1/event", "must be an http:// or https:// address"},
        {"StatisticsEndpointProduction", "http://127.0.0.1/events", "must have a path ending in \"/event\""},
        {"StatisticsEndpointDevelopment", "http:///event", "has no host"},
        {"RemoteLogEndpointProduction", "http://127.0.0.1/event", "must have a path ending in \"/addlog\""},
        {"RemoteLogEndpointDevelopment", "http://127.0.0.1/add log", "must not hold spaces"},
        {"BundleIdentifier", "com.example/app", "\"BundleIdentifier\" may hold only"},
        {"AdvertisingAppKeyAndroid", "1234567", "must be 8 hexadecimal digits (the value given has 7 characters)"},
        {"AdvertisingAppKeyIos", nullptr, "\"AdvertisingAppKeyIos\" is missing"},
        {"AdvertisingAppKeyIos", "1234567g", "\"AdvertisingAppKeyIos\" must be 8 hexadecimal digits"},
        {"AttributionDeveloperKey", "abc", "must be 22 ASCII letters or digits (the value given has 3 characters)"},
        {"AttributionDeveloperKey", "abcdefghijklmnopqrstu!", "\"AttributionDeveloperKey\" must be 22 ASCII"},
        {"LocalSinkPort", 0, "\"LocalSinkPort\" must be a whole number from 1 to 65535"},
        {"LocalSinkPort", "80", "\"LocalSinkPort\" must be a whole number"},
    };
    for (const Case& c : cases) {
        // A fresh copy per row keeps the fault of one row from leaking into the next.
        nlohmann::json json = ShippedJson();
        if (c.value.is_null()) {
            json.erase(c.member);
        } else {
            json[c.member] = c.value;
        }
        try {
            BuildSettings::Parse(json.dump(), "test.json");
            // Records the failure without leaving the loop, so the remaining rows still run.
            ADD_FAILURE() << c.member << " accepted";
        } catch (const FormatException& error) {
            EXPECT_NE(error.Message().find(c.expected), std::string::npos) << error.Message();
            // The second argument of Parse is a label for messages and comes first in them, which
            // tells the reader which source was at fault.
            EXPECT_TRUE(error.Message().starts_with("test.json: ")) << error.Message();
        }

        // The advertising layer reads its two keys and nothing else.
        const bool advertisingKey = std::string_view(c.member).starts_with("AdvertisingAppKey");
        if (advertisingKey) {
            // MessageOf returns the text of what was raised, so a call that wrongly succeeds fails
            // this search too.
            EXPECT_NE(MessageOf([&] { BuildSettings::ParseAdvertisingAppKeys(json.dump(), "test.json"); }).find(c.expected),
                      std::string::npos)
                << c.member;
        } else {
            // Declared outside the macro so the checks below can read it. A fault in a member
            // outside the two advertising keys must neither raise here nor change the keys, which
            // are compared with a fresh copy of the shipped file.
            BuildSettings::AdvertisingAppKeys keys;
            EXPECT_NO_THROW(keys = BuildSettings::ParseAdvertisingAppKeys(json.dump(), "test.json")) << c.member;
            EXPECT_EQ(keys.Android, ShippedJson()["AdvertisingAppKeyAndroid"]) << c.member;
            EXPECT_EQ(keys.Ios, ShippedJson()["AdvertisingAppKeyIos"]) << c.member;
        }
    }
}

/// Plain http:// reaches only the local sink; everything else must be https://.
struct EndpointCase {
    // Becomes the last part of the test name, so it must be unique within the suite and hold only
    // letters, digits and underscores.
    const char* name;
    const char* member;
    // Replaces the shipped value of the member; everything else in the file stays valid.
    const char* url;
    const char* fault;  // nullptr: accepted
};

// GoogleTest finds this by the type of its argument, so it has to stay in the namespace of
// EndpointCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const EndpointCase& c, std::ostream* out) { *out << c.member << " = " << c.url; }

class BuildSettingsEndpoint : public testing::TestWithParam<EndpointCase> {};

TEST_P(BuildSettingsEndpoint, PlainHttpIsForTheLocalSinkOnly)
{
    const EndpointCase& c = GetParam();
    nlohmann::json json = ShippedJson();
    json[c.member] = c.url;
    std::string message = MessageOf([&] { BuildSettings::Parse(json.dump(), "test.json"); });
    // An accepted case compares with the placeholder MessageOf gives when nothing is raised, so an
    // unexpected error appears in full in the test output.
    if (c.fault == nullptr) {
        EXPECT_EQ(message, "<nothing raised>");
    } else {
        // The quoted member name and the fault must stand side by side, as in
        // "StatisticsEndpointProduction" has no host. A right fault reported for the wrong member
        // therefore fails.
        EXPECT_NE(message.find(std::string("\"") + c.member + "\" " + c.fault), std::string::npos) << message;
    }
}

// Left open after "sink" on purpose of matching: it is searched for as a fragment, both here and
// in the environment test.
constexpr const char* kHttps = "must use https:// (plain http:// only reaches the local sink";

INSTANTIATE_TEST_SUITE_P(
    Cases, BuildSettingsEndpoint,
    testing::Values(
        EndpointCase{"HttpsAnywhere", "StatisticsEndpointProduction", "https://stats.example.com/v1/event", nullptr},
        EndpointCase{"HttpsWithPortAndQuery", "RemoteLogEndpointProduction", "https://logs.example.com:8443/addlog?x=1",
                     nullptr},
        EndpointCase{"HttpToLoopbackAddress", "StatisticsEndpointProduction", "http://127.0.0.1:47615/event", nullptr},
        EndpointCase{"HttpToLocalhost", "RemoteLogEndpointProduction", "http://localhost/addlog", nullptr},
        EndpointCase{"HttpToLocalhostInCapitals", "StatisticsEndpointDevelopment", "http://LocalHost:9/dev/event",
                     nullptr},
        EndpointCase{"HttpToIpv6Loopback", "RemoteLogEndpointDevelopment", "http://[::1]:47615/dev/addlog", nullptr},
        EndpointCase{"HttpToAServer", "StatisticsEndpointProduction", "http://stats.example.com/event", kHttps},
        EndpointCase{"HttpToAServerForDevelopment", "StatisticsEndpointDevelopment", "http://dev.example.com/event",
                     kHttps},
        EndpointCase{"HttpToARemoteLogServer", "RemoteLogEndpointProduction", "http://logs.example.com/addlog", kHttps},
        EndpointCase{"HttpToAnotherLoopbackAddress", "RemoteLogEndpointDevelopment", "http://127.0.0.2/addlog", kHttps},
        EndpointCase{"LoopbackAsAPrefixOfTheHost", "StatisticsEndpointProduction", "http://127.0.0.1.example.com/event",
                     kHttps},
        EndpointCase{"LocalhostAsAPrefixOfTheHost", "StatisticsEndpointProduction", "http://localhost.example.com/event",
                     kHttps},
        EndpointCase{"LoopbackAsUserInfo", "StatisticsEndpointProduction", "http://127.0.0.1@example.com/event", kHttps},
        EndpointCase{"LoopbackAfterUserInfo", "StatisticsEndpointProduction", "http://example.com@127.0.0.1/event", kHttps},
        EndpointCase{"LoopbackBehindABackslash", "StatisticsEndpointProduction", "http://example.com\\@localhost/event",
                     kHttps},
        EndpointCase{"Ipv6LoopbackUnbracketed", "StatisticsEndpointProduction", "http://::1/event", kHttps},
        EndpointCase{"LoopbackWithAPortThatIsNoNumber", "StatisticsEndpointProduction", "http://127.0.0.1:x/event",
                     kHttps},
        EndpointCase{"HttpsWithoutHost", "StatisticsEndpointProduction", "https:///event", "has no host"},
        EndpointCase{"HttpsWithAQueryForAHost", "StatisticsEndpointProduction", "https://?to=/event", "has no host"}),
    [](const testing::TestParamInfo<EndpointCase>& testInfo) { return std::string(testInfo.param.name); });

TEST(BuildSettingsTest, TheEnvironmentFollowsTheSameRule)
{
    // One settings object serves all three steps, so it must still take valid overrides after two
    // refused ones.
    BuildSettings settings = BuildSettings::Parse(ShippedJson().dump());
    {
        // The inner block ends the life of the bad value before the next variable is tried, so
        // each message can be tied to one variable.
        ScopedEnv stats(BuildSettings::StatsUrlVariable, "http://stats.example.com/event");
        // The message names the environment and the variable in the places where a file fault
        // names the file and the member.
        EXPECT_NE(MessageOf([&] { settings.ApplyEnvironmentOverrides(); })
                      .find(std::string("environment: \"FENCELINE_STATS_URL\" ") + kHttps),
                  std::string::npos);
    }
    {
        ScopedEnv flogs(BuildSettings::FlogsUrlVariable, "http://logs.example.com/addlog");
        EXPECT_NE(MessageOf([&] { settings.ApplyEnvironmentOverrides(); })
                      .find(std::string("environment: \"FENCELINE_FLOGS_URL\" ") + kHttps),
                  std::string::npos);
    }
    ScopedEnv stats(BuildSettings::StatsUrlVariable, "https://stats.example.com/event");
    ScopedEnv flogs(BuildSettings::FlogsUrlVariable, "http://localhost:47615/addlog");
    settings.ApplyEnvironmentOverrides();
    EXPECT_EQ(settings.StatisticsEndpointProduction, "https://stats.example.com/event");
    EXPECT_EQ(settings.RemoteLogEndpointProduction, "http://localhost:47615/addlog");
}

TEST(BuildSettingsTest, KeysNeverAppearInMessages)
{
    nlohmann::json json = ShippedJson();
    // This value is 22 characters long, so it passes on length and is refused for its hyphen. That
    // is the case in which a message might be tempted to quote it. Searching for "secret" also
    // catches a message that shows just a part.
    json["AttributionDeveloperKey"] = "secretsecretsecret-xyz";
    try {
        BuildSettings::Parse(json.dump());
        ADD_FAILURE();
    } catch (const FormatException& error) {
        EXPECT_EQ(error.Message().find("secret"), std::string::npos) << error.Message();
    }
}

TEST(BuildSettingsTest, TextThatIsNoObjectIsRefused)
{
    EXPECT_THROW(BuildSettings::Parse("{not json"), FormatException);
    // An array and a bare string are valid JSON, so these two go beyond the syntax check and fail
    // for not being objects.
    EXPECT_THROW(BuildSettings::Parse("[1, 2]"), FormatException);
    EXPECT_THROW(BuildSettings::ParseAdvertisingAppKeys("{not json"), FormatException);
    EXPECT_THROW(BuildSettings::ParseAdvertisingAppKeys("\"text\""), FormatException);
    // A file that cannot be read is a different kind of error from a file with bad content, and
    // callers can tell them apart by type.
    EXPECT_THROW(BuildSettings::LoadFile("/nonexistent/BuildSettings.json"), IOException);
}

TEST(BuildSettingsTest, EnvironmentOverridesTheProductionEndpoints)
{
    ScopedEnv stats(BuildSettings::StatsUrlVariable, "http://127.0.0.1:9/override/event");
    ScopedEnv flogs(BuildSettings::FlogsUrlVariable, "http://127.0.0.1:9/override/addlog");
    BuildSettings settings = BuildSettings::Parse(ShippedJson().dump());
    // Noted before the override, because the development endpoint must come out of it unchanged.
    std::string devBefore = settings.StatisticsEndpointDevelopment;
    settings.ApplyEnvironmentOverrides();
    EXPECT_EQ(settings.StatisticsEndpointProduction, "http://127.0.0.1:9/override/event");
    EXPECT_EQ(settings.RemoteLogEndpointProduction, "http://127.0.0.1:9/override/addlog");
    EXPECT_EQ(settings.StatisticsEndpointDevelopment, devBefore);

    // Covers the same variable a second time. Locals are destroyed in reverse order, so this one
    // goes first and the outer guard is the last to act on the variable. The value has no scheme
    // and must be refused.
    ScopedEnv bad(BuildSettings::StatsUrlVariable, "127.0.0.1/event");
    EXPECT_THROW(settings.ApplyEnvironmentOverrides(), FormatException);
}

} // namespace
