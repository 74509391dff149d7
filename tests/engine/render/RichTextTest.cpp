/*
 * Feeds marked-up strings to the rich text parser and compares the runs it returns. Well-formed
 * tags vanish from the text and become the style of the runs between them, while anything the
 * parser does not accept stays visible as typed. The colour notation is also tested by itself
 * through ParseHexColor.
 */
#include "engine/render/RichText.hpp"

#include <gtest/gtest.h>

using namespace Engine;
using namespace Engine::Render;

namespace {

constexpr Color kRed{1, 0, 0, 1};

struct RichCase {
    const char* name;
    const char* text;
    // The initialisers below follow the order text, bold, italic, colour, size; what is left out
    // keeps its default, so {"a"} is an unstyled run.
    std::vector<TextRun> runs;
};

TEST(RichText, TagsSplitTheTextIntoStyledRuns)
{
    // Styles nest: closing an inner tag brings back the outer style, as with "c" turning red again
    // after the green "b". The alpha digits 80 are 128 of 255, about 0.5.
    const RichCase cases[] = {
        {"plain", "Hello", {{"Hello"}}},
        {"bold", "a<b>b</b>c", {{"a"}, {"b", true}, {"c"}}},
        {"italic inside bold", "<b>x<i>y</i></b>", {{"x", true}, {"y", true, true}}},
        {"colour", "<color=#ff0000>red</color> then", {{"red", false, false, kRed}, {" then"}}},
        {"colour with alpha and quotes", "<color=\"#FF000080\">r</color>",
         {{"r", false, false, Color{1, 0, 0, 128 / 255.0f}}}},
        {"size", "<size=48>big</size>small", {{"big", false, false, std::nullopt, 48.0f}, {"small"}}},
        {"nested colours restore the outer one", "<color=#ff0000>a<color=#00ff00>b</color>c</color>",
         {{"a", false, false, kRed}, {"b", false, false, Color{0, 1, 0, 1}}, {"c", false, false, kRed}}},
        {"open tags run to the end", "<b>open", {{"open", true}}},
        {"Cyrillic text", "<i>Привет</i>", {{"Привет", false, true}}},
    };
    for (const RichCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing whole vectors also checks the number of runs, so an extra empty run between
        // two tags would fail.
        EXPECT_EQ(ParseRichText(c.text), c.runs);
    }
}

TEST(RichText, MalformedUnknownAndUnmatchedTagsStayInTheText)
{
    // Text and what is shown are equal in each row. Among the reasons are five colour digits, a
    // letter that is not hexadecimal, a negative size and closing tags that nothing opened.
    const std::pair<const char*, const char*> cases[] = {
        {"a < b", "a < b"},
        {"<color=red>x</color>", "<color=red>x</color>"},
        {"<color=#12345>x", "<color=#12345>x"},
        {"<color=#gg0000>x", "<color=#gg0000>x"},
        {"<size=-3>x", "<size=-3>x"},
        {"<size=big>x", "<size=big>x"},
        {"<u>x</u>", "<u>x</u>"},
        {"x</b>", "x</b>"},
        {"x</color></size></i>", "x</color></size></i>"},
        {"<b", "<b"},
    };
    for (const auto& [text, shown] : cases) {
        SCOPED_TRACE(text);
        auto runs = ParseRichText(text);
        // One run means that the rejected tag did not split the text. It is an ASSERT because
        // runs[0] is read next.
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].text, shown);
        EXPECT_FALSE(runs[0].bold);
        EXPECT_FALSE(runs[0].color.has_value());
        EXPECT_FALSE(runs[0].size.has_value());
    }
    // Empty text gives no runs at all, not one empty run.
    EXPECT_TRUE(ParseRichText("").empty());
}

TEST(RichText, HexColours)
{
    // Six digits leave alpha at 1; eight digits state it, and upper and lower case may mix.
    EXPECT_EQ(ParseHexColor("#000000"), (Color{0, 0, 0, 1}));
    EXPECT_EQ(ParseHexColor("#FFffFF00"), (Color{1, 1, 1, 0}));
    // Refused: a missing #, five digits, nine digits, and a z among six.
    EXPECT_FALSE(ParseHexColor("ffffff").has_value());
    EXPECT_FALSE(ParseHexColor("#fffff").has_value());
    EXPECT_FALSE(ParseHexColor("#ffffffff0").has_value());
    EXPECT_FALSE(ParseHexColor("#ffzfff").has_value());
}

} // namespace
