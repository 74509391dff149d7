/*
 * Checks that build information loads from a JSON asset, falls back member by member when data is
 * absent, and refuses malformed input with a FormatException. The loading tests point an
 * Engine::Resources at one directory and go through BuildInfo::Load, while the format tests hand
 * text straight to BuildInfo::Parse. ToString is compared whole, so a changed label, order or
 * fallback word shows up at once. The timestamp test changes the process-wide TZ variable through
 * a scope guard, and the last loading test reads the asset that the build itself generated.
 */
#include "common/TempDir.hpp"
#include "common/TestPaths.hpp"
#include "core/build/BuildInfo.hpp"
#include "core/build/DeclareDefineAttribute.hpp"
#include "core/errors/SystemExceptions.hpp"
#include "engine/runtime/Resources.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Quillhaven::QuillCore;
using namespace Quillhaven::QuillCore::BuildUtils;
using Utils::DateTime;
using Utils::DateTimeKind;

namespace {

/// Runs one test in Central European time (POSIX rules, no zone database needed).
class CentralEuropeanTime {
public:
    // Copies the old value into a string before calling setenv, because the pointer getenv returns
    // may no longer be valid once the environment changes.
    CentralEuropeanTime()
    {
        const char* old = std::getenv("TZ");
        _hadZone = old != nullptr;
        _previous = _hadZone ? old : "";
        // POSIX offsets count westwards, so CET-1 is one hour ahead of UTC. Summer time runs from
        // the last Sunday of March to the last Sunday of October, which puts a July date at UTC+2.
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        // The C library takes up a changed TZ when tzset runs, so both the constructor and the
        // destructor call it after touching the variable.
        tzset();
    }
    ~CentralEuropeanTime()
    {
        // An unset TZ and an empty one mean different things, so a variable that was absent is
        // removed again instead of being set to "".
        _hadZone ? setenv("TZ", _previous.c_str(), 1) : unsetenv("TZ");
        tzset();
    }

private:
    bool _hadZone;
    std::string _previous;
};

// Follows the flavour of the running build, so the expected texts hold in development and in
// release builds alike.
std::string DevelopmentText() { return BuildInfo::IsDevelopmentBuild() ? "True" : "False"; }

} // namespace

TEST(BuildInfoTest, WithoutTheAssetLoadGivesTheFallback)
{
    TestCommon::TempDir empty;
    Engine::Resources resources({empty.Path()});
    BuildInfo info = BuildInfo::Load(resources);
    EXPECT_EQ(info.BuildJob, "Manual build");
    EXPECT_EQ(info.BuildNumber, -1);
    EXPECT_EQ(info.BuildTimestampFileTime(), 0);
    // The timestamp is not part of this text, which is why it gets its own check above. The last
    // line ends without a newline.
    EXPECT_EQ(info.ToString(), "BundleIdentifier: Unknown\nBundleVersion: Unknown\nSourceCodeVersion: Unknown\n"
                               "BuildJob: Manual build\nIsDevelopmentBuild: " +
                                   DevelopmentText() +
                                   "\nBuildNumber: -1\nBuildDefines: UNKNOWN, UNKNOWN, UNKNOWN\n"
                                   "MilestoneCodename: Unknown");
    // No engine runtime exists in this test, which is the same as no asset.
    EXPECT_EQ(BuildInfo::Load().ToString(), info.ToString());
}

TEST(BuildInfoTest, LoadsTheAssetByItsName)
{
    TestCommon::TempDir root;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before Load reads it.
    std::ofstream(root / "BuildInfo.json") << R"({"BundleIdentifier":"com.example.game","BundleVersion":"1.2.3",
        "SourceCodeVersion":"abc123","BuildJob":"nightly","BuildNumber":42,"BuildDefines":["A","B"],
        "MilestoneCodename":"Beta","_buildTimestamp":133000000000000000})";
    Engine::Resources resources({root.Path()});
    BuildInfo info = BuildInfo::Load(resources);
    EXPECT_EQ(info.ToString(), "BundleIdentifier: com.example.game\nBundleVersion: 1.2.3\nSourceCodeVersion: abc123\n"
                               "BuildJob: nightly\nIsDevelopmentBuild: " +
                                   DevelopmentText() + "\nBuildNumber: 42\nBuildDefines: A, B\nMilestoneCodename: Beta");
    EXPECT_EQ(info.BuildTimestampFileTime(), 133000000000000000);
}

TEST(BuildInfoTest, MissingMembersKeepFallbacksAndBadMembersAreRefused)
{
    // An empty array counts as a given value: it replaces the three fallback defines and does not
    // bring them back.
    BuildInfo partial = BuildInfo::Parse(R"({"BundleVersion":"2.0","BuildDefines":[]})");
    EXPECT_EQ(partial.BundleVersion, "2.0");
    EXPECT_EQ(partial.BundleIdentifier, "Unknown");
    EXPECT_TRUE(partial.BuildDefines.empty());
    EXPECT_EQ(partial.BuildNumber, -1);

    // The list covers text that is no JSON, JSON that is no object, members of the wrong type and
    // numbers out of range. For example, 2147483648 is one more than a 32-bit int holds, and the
    // largest 64-bit value is refused as a timestamp although it fits its type.
    for (const char* bad : {"", "{", "[]", R"({"BuildNumber":"7"})", R"({"BuildNumber":2147483648})",
                            R"({"BuildNumber":1.5})", R"({"BuildDefines":"A"})", R"({"BuildDefines":[1]})",
                            R"({"BundleIdentifier":null})", R"({"_buildTimestamp":-1})",
                            R"({"_buildTimestamp":9223372036854775807})"}) {
        EXPECT_THROW(BuildInfo::Parse(bad), FormatException) << bad;
    }
}

TEST(BuildInfoTest, MembersNestedTooDeeplyAreRefusedWithoutBeingQuoted)
{
    // Quoting a bad member writes it out level by level: this deep, that overflowed the stack.
    const std::string deep = std::string(1000000, '[') + std::string(1000000, ']');
    // "Unused" is no member the other tests know, and it must fail just the same: the depth limit
    // belongs to the JSON reading, not to the handling of single members.
    for (const char* key : {"BundleVersion", "BuildNumber", "BuildDefines", "Unused"}) {
        try {
            BuildInfo::Parse(std::string("{\"") + key + "\":" + deep + "}");
            ADD_FAILURE() << key << " nested a million levels deep was taken";
        } catch (const FormatException& error) {
            // Comparing the whole message proves that neither the key nor any of the nested text
            // is quoted.
            EXPECT_EQ(error.Message(), "The BuildInfo asset is not valid: invalid JSON: arrays and objects nest more "
                                       "than 256 levels deep");
        }
    }
}

TEST(BuildInfoTest, TimestampRoundTripsThroughAUtcFileTime)
{
    // Must be in place before the first conversion, since local times are converted by the zone in
    // force at that moment.
    CentralEuropeanTime zone;
    BuildInfo info = BuildInfo::Fallback();
    // 14:30 in July is summer time, two hours ahead of UTC, so the stored file time must be that
    // of 12:30 UTC. The 250 milliseconds check that fractions of a second survive.
    DateTime local(2024, 7, 15, 14, 30, 5, 250, DateTimeKind::Local);
    info.BuildTimestamp(local);
    EXPECT_EQ(info.BuildTimestampFileTime(), DateTime(2024, 7, 15, 12, 30, 5, 250, DateTimeKind::Utc).ToFileTimeUtc());
    DateTime back = info.BuildTimestamp();
    // Ticks are compared as local clock time. A value handed back in UTC would be two hours short
    // here.
    EXPECT_EQ(back.Ticks(), local.Ticks());
    EXPECT_EQ(back.Kind(), DateTimeKind::Local);
}

TEST(BuildInfoTest, TheBuildWritesALoadableAsset)
{
    std::filesystem::path asset = TestCommon::GeneratedAssetsDir() / "BuildInfo.json";
    // A tree where the asset was never generated has nothing to check, so the test is skipped and
    // does not fail.
    if (!std::filesystem::exists(asset)) {
        GTEST_SKIP() << "the build information target has not run in this tree";
    }
    Engine::Resources resources({TestCommon::GeneratedAssetsDir()});
    BuildInfo info = BuildInfo::Load(resources);
#ifdef FENCELINE_EXPECTED_BUNDLE_ID
    EXPECT_EQ(info.BundleIdentifier, FENCELINE_EXPECTED_BUNDLE_ID);
    EXPECT_EQ(info.BundleVersion, FENCELINE_EXPECTED_VERSION);
    EXPECT_EQ(info.BuildNumber, FENCELINE_EXPECTED_BUILD_NUMBER);
#endif
    EXPECT_FALSE(info.SourceCodeVersion.empty());
    // Written by this build, so no older than a day and not in the future by more than a minute.
    double age = (DateTime::UtcNow() - DateTime::FromFileTimeUtc(info.BuildTimestampFileTime())).TotalHours();
    // The age is in hours, so -0.02 lets the stamp lie up to 72 seconds ahead of the clock.
    EXPECT_GT(age, -0.02);
    EXPECT_LT(age, 24.0);
}

TEST(DeclareDefineAttributeTest, OptionalMarkerDiffersOnlyInTheFlag)
{
    // Both markers are constexpr, so the flag is checked while compiling. The reference below
    // shows that code written for the required marker can read an optional one too.
    static constexpr DeclareDefineAttribute required{"HttpSystem", "QUILL_HTTP", "HTTP support"};
    static constexpr DeclareDefineOptionalAttribute optional{"HttpSystem", "QUILL_HTTP_TRACE", "Log bodies"};
    static_assert(!required.IsOptional && optional.IsOptional);
    const DeclareDefineAttribute& base = optional;
    EXPECT_EQ(base.Define, "QUILL_HTTP_TRACE");
    EXPECT_EQ(required.SystemId, "HttpSystem");
    EXPECT_EQ(required.Description, "HTTP support");
}
