/*
 * Covers blank checks, comparison without case, removal of affixes and splitting of camel case on
 * UTF-8 text. Scripts other than Latin appear throughout, because a helper that handled single
 * bytes would pass the ASCII cases and fail those.
 */
#include "core/utils/StringExtensions.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace Quillhaven::QuillCore::Utils;

TEST(StringExtensionsTest, BlankMeansAbsentEmptyOrWhiteSpace)
{
    EXPECT_TRUE(StringExtensions::IsBlank(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(StringExtensions::IsBlank(std::optional<std::string>()));
    // The escapes are UTF-8 for the no-break space (U+00A0) and the ideographic space (U+3000),
    // which count as white space.
    for (const char* blank : {"", " ", "\t\r\n", "\xC2\xA0", "\xE3\x80\x80 "}) {
        EXPECT_TRUE(StringExtensions::IsBlank(blank)) << "'" << blank << "'";
        EXPECT_FALSE(StringExtensions::IsNotBlank(blank));
    }
    // A stray 0xFF or a lone lead byte 0xC2 is malformed UTF-8 and counts as text, not as blank.
    for (const char* text : {"a", " a ", "\xFF", "\xC2"}) {
        EXPECT_FALSE(StringExtensions::IsBlank(text)) << "'" << text << "'";
    }
    EXPECT_TRUE(StringExtensions::IsNotBlank(std::optional<std::string>("x")));
}

TEST(StringExtensionsTest, CaseIsIgnoredTheSameWayInEveryScript)
{
    EXPECT_TRUE(StringExtensions::EqualsIgnoreCase("Fenceline", "fENCELINE"));
    EXPECT_TRUE(StringExtensions::EqualsIgnoreCase("Ärger ÖL", "ärger öl"));
    EXPECT_TRUE(StringExtensions::EqualsIgnoreCase("ПРИВЕТ Ёж", "привет ёж"));
    EXPECT_TRUE(StringExtensions::EqualsIgnoreCase("ΣΟΦΙΑ", "σοφια"));
    EXPECT_TRUE(StringExtensions::EqualsIgnoreCase("Łódź", "łÓDŹ"));
    EXPECT_FALSE(StringExtensions::EqualsIgnoreCase("abc", "abd"));
    EXPECT_FALSE(StringExtensions::EqualsIgnoreCase("abc", "ab"));
    EXPECT_TRUE(StringExtensions::ContainsIgnoreCase("Level COMPLETE", "complete"));
    EXPECT_FALSE(StringExtensions::ContainsIgnoreCase("Level", "levels"));
}

TEST(StringExtensionsTest, TrimStartAndEndRemoveOneAffix)
{
    EXPECT_EQ(StringExtensions::TrimStart("prefix_name", "prefix_"), "name");
    // One copy of the prefix is removed, not every repetition.
    EXPECT_EQ(StringExtensions::TrimStart("prefix_prefix_name", "prefix_"), "prefix_name");
    EXPECT_EQ(StringExtensions::TrimStart("PREFIX_name", "prefix_"), "PREFIX_name");
    EXPECT_EQ(StringExtensions::TrimStart("PREFIX_name", "prefix_", StringComparison::OrdinalIgnoreCase), "name");
    // Each Cyrillic letter takes two bytes, so four bytes have to go and the cut must fall between
    // characters.
    EXPECT_EQ(StringExtensions::TrimStart("ЁЖname", "ёж", StringComparison::OrdinalIgnoreCase), "name");
    EXPECT_EQ(StringExtensions::TrimEnd("file.JSON", ".json"), "file.JSON");
    EXPECT_EQ(StringExtensions::TrimEnd("file.JSON", ".json", StringComparison::OrdinalIgnoreCase), "file");
    EXPECT_EQ(StringExtensions::TrimEnd("имяЁЖ", "ёж", StringComparison::OrdinalIgnoreCase), "имя");
    // An empty affix, or one longer than the text, leaves the text unchanged.
    EXPECT_EQ(StringExtensions::TrimEnd("file.json", ""), "file.json");
    EXPECT_EQ(StringExtensions::TrimEnd("a", "abc"), "a");
}

TEST(StringExtensionsTest, SplitCamelCaseSeparatesWords)
{
    // A capital after a lower-case letter or digit starts a word. In a run of capitals the last
    // one belongs to the next word if a lower-case letter follows: "HTTPClient" splits before the
    // C. A digit stays with the word before it.
    EXPECT_EQ(StringExtensions::SplitCamelCase("PlayerHTTPClient2Id"), "Player HTTP Client2 Id");
    EXPECT_EQ(StringExtensions::SplitCamelCase("levelComplete"), "level Complete");
    EXPECT_EQ(StringExtensions::SplitCamelCase("ABC"), "ABC");
    EXPECT_EQ(StringExtensions::SplitCamelCase(""), "");
}
