/*
 * Covers the table that maps logger tags to levels, including its JSON form and its aligned text
 * form. Levels are set by tag, written with GetData() and read back with SetData(), which replaces
 * the whole table or, when the data is bad, throws and leaves it as it was. Tags keep the order in
 * which they were added, and both output forms depend on that.
 */
#include "core/logging/SerializableLogLevelsProvider.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quillhaven::QuillCore;
using namespace Quillhaven::QuillCore::Logging;
using Utils::Bytes;

namespace {

Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }
std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

} // namespace

TEST(SerializableLogLevelsProviderTest, UnknownTagsAreInfo)
{
    SerializableLogLevelsProvider levels;
    EXPECT_EQ(levels.GetLogLevel("Anything"), LogLevel::Info);
    EXPECT_FALSE(levels.HasLogLevel("Anything"));
    levels.SetLogLevel("Http", LogLevel::Debug);
    levels.SetLogLevel("Http", LogLevel::Error);
    EXPECT_EQ(levels.GetLogLevel("Http"), LogLevel::Error);
    EXPECT_TRUE(levels.HasLogLevel("Http"));
    // Tags are compared case-sensitively, so "http" has no entry although "Http" does.
    EXPECT_FALSE(levels.HasLogLevel("http"));
}

TEST(SerializableLogLevelsProviderTest, SavesIndentedJsonAndLoadsItBack)
{
    SerializableLogLevelsProvider levels;
    levels.SetLogLevel("QuillCoreHttp", LogLevel::Debug);
    levels.SetLogLevel("Engine", LogLevel::Warning);
    // Levels are saved as numbers, here 1 for Debug and 3 for Warning, in insertion order rather
    // than sorted by tag.
    EXPECT_EQ(Text(levels.GetData()), "{\n  \"QuillCoreHttp\": 1,\n  \"Engine\": 3\n}");

    SerializableLogLevelsProvider loaded;
    // This entry must vanish on loading, since SetData() replaces the table instead of merging
    // into it.
    loaded.SetLogLevel("Old", LogLevel::Error);
    loaded.SetData(levels.GetData());
    EXPECT_EQ(loaded.GetTags(), (std::vector<std::string>{"QuillCoreHttp", "Engine"}));
    EXPECT_EQ(loaded.GetLogLevel("Engine"), LogLevel::Warning);
    EXPECT_FALSE(loaded.HasLogLevel("Old"));

    // A JSON null is accepted as an empty table, unlike the empty input in the next test, which is
    // an error.
    loaded.SetData(BytesOf("null"));
    EXPECT_TRUE(loaded.GetTags().empty());
    EXPECT_EQ(Text(loaded.GetData()), "{}");
}

TEST(SerializableLogLevelsProviderTest, BadDataLeavesTheTableUnchanged)
{
    SerializableLogLevelsProvider levels;
    levels.SetLogLevel("Keep", LogLevel::Exception);
    // Numbers beyond a level's 32 bits are refused rather than cut to another level.
    for (const char* bad : {"{", "[1,2]", R"({"A":"Debug"})", R"({"A":1.5})", "42", "", "\xFF", R"({"A":4294967297})",
                            R"({"A":-2147483649})", R"({"A":18446744073709551615})"}) {
        // Cut to 32 bits, 4294967297 (2^32 + 1) would become 1, which is Debug, and
        // 18446744073709551615 would become -1.
        try {
            levels.SetData(BytesOf(bad));
            FAIL() << "accepted " << bad;
        } catch (const Utils::SerializationException& error) {
            EXPECT_EQ(error.Message(), "Deserialization failed");
            // The outer message is the same for each bad input; the inner exception carries the
            // particular cause.
            EXPECT_NE(error.InnerException(), nullptr);
        }
        EXPECT_EQ(levels.GetTags(), std::vector<std::string>{"Keep"});
    }
    // Deep enough to overflow the stack if the parsed value were copied.
    try {
        levels.SetData(BytesOf("{\"A\":" + std::string(100000, '[') + std::string(100000, ']') + "}"));
        FAIL() << "accepted a level nested 100000 levels deep";
    } catch (const Utils::SerializationException& error) {
        EXPECT_EQ(error.Message(), "Deserialization failed");
    }
    EXPECT_EQ(levels.GetTags(), std::vector<std::string>{"Keep"});
    // The table takes a tag of any bytes, so invalid UTF-8 only shows up when GetData() has to
    // write it as JSON.
    levels.SetLogLevel("Bad\xFF", LogLevel::Info);
    try {
        levels.GetData();
        FAIL() << "invalid UTF-8 was written";
    } catch (const Utils::SerializationException& error) {
        EXPECT_EQ(error.Message(), "Serialization failed");
    }
}

TEST(SerializableLogLevelsProviderTest, LevelsAtTheEndsOfTheRangeAreKept)
{
    SerializableLogLevelsProvider levels;
    levels.SetData(BytesOf(R"({"Low":-2147483648,"High":2147483647})"));
    // Written as a subtraction because 2147483648 doesn't fit a 32-bit int, so its negation would
    // not be an int constant.
    EXPECT_EQ(static_cast<std::int32_t>(levels.GetLogLevel("Low")), -2147483647 - 1);
    EXPECT_EQ(static_cast<std::int32_t>(levels.GetLogLevel("High")), 2147483647);
}

TEST(SerializableLogLevelsProviderTest, TextFormAlignsTagsAndLevels)
{
    SerializableLogLevelsProvider levels;
    EXPECT_EQ(levels.ToString(), "");
    levels.SetLogLevel("Http", LogLevel::Warning);
    // A value without a name is printed as its number, padded so that "Warning" and "12" end in
    // the same column.
    levels.SetLogLevel("Engine", static_cast<LogLevel>(12));
    EXPECT_EQ(levels.ToString(), "TAG:                           Http, LEVEL:    Warning\n"
                                 "TAG:                         Engine, LEVEL:         12\n");
}
