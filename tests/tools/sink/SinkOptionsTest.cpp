/*
 * Checks that ParseSinkOptions turns an argument list into settings, and that it refuses a bad
 * list with a std::invalid_argument whose text names the problem.
 */
#include "SinkOptions.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Sink::ParseSinkOptions;

TEST(SinkOptionsTest, ReadsEveryFlag)
{
    // Covers both spellings, a value as the next argument and a value after an equals sign.
    auto options = ParseSinkOptions({"--port", "0", "--out", "lines.jsonl", "--fail-every=3", "--settings", "s.json"});
    EXPECT_EQ(options.port, 0);
    EXPECT_EQ(options.out, std::filesystem::path("lines.jsonl"));
    EXPECT_EQ(options.failEvery, 3);
    EXPECT_EQ(options.settingsFile, std::filesystem::path("s.json"));
    EXPECT_FALSE(options.help);
    EXPECT_TRUE(ParseSinkOptions({"--help"}).help);
    // A port not given stays empty, which keeps it apart from an explicit 0.
    EXPECT_FALSE(ParseSinkOptions({}).port.has_value());
}

TEST(SinkOptionsTest, BadArgumentsGiveClearErrors)
{
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Messages are searched for as fragments, so a case may give only the telling part. 65536 is
    // one past the highest port, and "12ab" must not be read as 12.
    const std::vector<Case> cases = {
        {{"--bogus"}, "unknown argument \"--bogus\""},
        {{"--port"}, "--port needs a value"},
        {{"--port", "65536"}, "--port needs a whole number from 0 to 65535, got \"65536\""},
        {{"--port", "12ab"}, "got \"12ab\""},
        {{"--port", "-1"}, "got \"-1\""},
        {{"--fail-every", "0"}, "--fail-every needs a whole number from 1"},
        {{"--out", ""}, "--out needs a file name"},
        {{"--help=yes"}, "--help takes no value"},
        {{"extra"}, "unknown argument \"extra\""},
    };
    for (const Case& c : cases) {
        try {
            ParseSinkOptions(c.args);
            // Reached only when parsing accepts the bad arguments; an exception of another type
            // escapes the catch and fails the test as well.
            ADD_FAILURE() << c.message;
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
    EXPECT_NE(Sink::SinkUsage().find("--fail-every N"), std::string::npos);
}

} // namespace
