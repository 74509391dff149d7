/*
 * Covers the building blocks of an analytics event: single parameters, fixed or computed on read,
 * the event that keeps them in order, the error event that derives its parameters from an
 * exception, and the holder of the required project values. Events are keyed by the plain key,
 * while FullKeys shows key plus postfix, so one list checks names, postfixes and order together.
 * Error messages are compared whole, which makes their wording part of what is tested.
 */
#include "core/analytics/AnalyticsDynamicEventParameter.hpp"
#include "core/analytics/QuillAnalyticsErrorEvent.hpp"
#include "core/analytics/QuillAnalyticsEvent.hpp"
#include "core/analytics/RequiredEventParametersHolder.hpp"

#include "common/ConsoleCapture.hpp"
#include "core/analytics/AnalyticsTestSupport.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace Quillhaven::QuillCore;
using namespace Quillhaven::QuillCore::AnalyticsSystem;
using AnalyticsTest::MessageOf;

std::vector<std::string> FullKeys(const IAnalyticsEvent& event)
{
    std::vector<std::string> keys;
    for (const auto& parameter : event.EventParameters()) {
        keys.push_back(parameter.GetFullKey());
    }
    return keys;
}

TEST(AnalyticsEventParameterTest, RefusesEmptyKeyAndMissingValue)
{
    EXPECT_EQ(MessageOf([] { AnalyticsEventParameter("", std::string("v"), ""); }), "key can not be null or empty!");
    EXPECT_EQ(MessageOf([] { AnalyticsEventParameter("k", AnalyticsValue(), ""); }), "value can not be null or empty!");
    // An empty string is a value; only a default-constructed AnalyticsValue counts as missing.
    AnalyticsEventParameter emptyText("k", std::string(), "");
    EXPECT_EQ(emptyText.GetFullKey(), "k");
    EXPECT_EQ(AnalyticsEventParameter("date", std::int64_t{1}, "/datetime").GetFullKey(), "date/datetime");
}

// The first read gives 1, so construction does not run the callback, and the second gives 2, so
// the result is not cached.
TEST(AnalyticsDynamicEventParameterTest, RunsItsCallbackOnEveryRead)
{
    int calls = 0;
    AnalyticsDynamicEventParameter dynamic("n", [&calls] { return AnalyticsValue(++calls); }, "/ui32");
    EXPECT_EQ(std::get<std::int32_t>(dynamic.GetValue()), 1);
    EXPECT_EQ(std::get<std::int32_t>(dynamic.GetValue()), 2);
    EXPECT_EQ(MessageOf([] { AnalyticsDynamicEventParameter("", [] { return AnalyticsValue(1); }, ""); }),
              "key can not be null or empty!");
    EXPECT_EQ(MessageOf([] { AnalyticsDynamicEventParameter("k", {}, ""); }), "func can not be null!");
}

TEST(QuillAnalyticsEventTest, RefusesAnEmptyType)
{
    EXPECT_EQ(MessageOf([] { QuillAnalyticsEvent(""); }), "type can not be null or emprty!");
}

TEST(QuillAnalyticsEventTest, AddsAtTheEndReplacesInPlaceOrRefuses)
{
    QuillAnalyticsEvent event("e");
    event.AddEventParameter("a", std::string("1"), "/s", false);
    event.AddEventParameter("b", 2, "/ui32", false);
    event.AddEventParameter("c", true, "/b", false);

    // The match is on "a" alone: the new postfix replaces the old one along with the value, and
    // the parameter stays in first place.
    event.AddEventParameter("a", std::string("replaced"), "/td8", true);
    EXPECT_EQ(FullKeys(event), (std::vector<std::string>{"a/td8", "b/ui32", "c/b"}));
    EXPECT_EQ(std::get<std::string>(event.EventParameters().Find("a")->value), "replaced");

    // The message reports the stored value 2, not the refused 5, and the next one writes a boolean
    // as "True".
    EXPECT_EQ(MessageOf([&] { event.AddEventParameter("b", 5, "/ui32", false); }),
              "Event already has parameter Key:b and value: 2");
    EXPECT_EQ(MessageOf([&] { event.AddEventParameter("c", false, "/b", false); }),
              "Event already has parameter Key:c and value: True");
    EXPECT_THROW(event.AddEventParameter("b", 5, "/ui32", false), AnalyticsEventParameterAlreadyExistsException);
    EXPECT_EQ(event.EventParameters().Count(), 3u);
}

// These messages differ from those of the AnalyticsEventParameter constructor, which shows that
// the event checks its arguments itself before it builds a parameter. A refused call leaves the
// event empty.
TEST(QuillAnalyticsEventTest, AddingChecksItsArgumentsFirst)
{
    QuillAnalyticsEvent event("e");
    EXPECT_EQ(MessageOf([&] { event.AddEventParameter("", 1, "", false); }), "key can not be null or emprty!");
    EXPECT_EQ(MessageOf([&] { event.AddEventParameter("k", AnalyticsValue(), "", false); }), "value can not be null!");
    EXPECT_EQ(MessageOf([&] { event.AddEventParameterAutoPostfix("", 1, false); }), "key can not be null or emprty!");
    EXPECT_TRUE(event.EventParameters().Empty());
}

// Adds the value to a new event under the key "k" and returns the postfix chosen for its type. T
// is deduced, so each caller must pass the exact integer type it wants to test.
template <class T>
std::string AutoPostfixOf(const T& value)
{
    QuillAnalyticsEvent event("e");
    event.AddEventParameterAutoPostfix("k", value, false);
    return event.EventParameters().Find("k")->postfix;
}

TEST(QuillAnalyticsEventTest, AutoPostfixFollowsTheTypesMap)
{
    EXPECT_EQ(AutoPostfixOf(std::uint16_t{1}), "/ui16");
    // Signed integers share the postfix of the unsigned type of the same width; there is no signed
    // form.
    EXPECT_EQ(AutoPostfixOf(std::int16_t{-1}), "/ui16");
    EXPECT_EQ(AutoPostfixOf(std::uint32_t{1}), "/ui32");
    EXPECT_EQ(AutoPostfixOf(std::int32_t{-1}), "/ui32");
    EXPECT_EQ(AutoPostfixOf(std::uint64_t{1}), "/ui64");
    EXPECT_EQ(AutoPostfixOf(std::int64_t{-1}), "/ui64");
    EXPECT_EQ(AutoPostfixOf(true), "/b");
    EXPECT_EQ(AutoPostfixOf(std::string("t")), "");
    // A literal must be taken as text. A pointer also converts to bool, and that overload would
    // give "/b".
    EXPECT_EQ(AutoPostfixOf("literal"), "");

    QuillAnalyticsEvent event("e");
    // The unsigned postfix does not change the value, which stays a signed -7.
    event.AddEventParameterAutoPostfix("signed", std::int32_t{-7}, false);
    EXPECT_EQ(std::get<std::int32_t>(event.EventParameters().Find("signed")->value), -7);
}

// Floating-point numbers and single bytes have no postfix of their own, so they are refused rather
// than widened. The message names the type in its System form, and nothing is added to the event.
TEST(QuillAnalyticsEventTest, AutoPostfixRefusesTypesWithoutEntry)
{
    QuillAnalyticsEvent event("e");
    EXPECT_EQ(MessageOf([&] { event.AddEventParameterAutoPostfix("f", 1.5f, false); }),
              "Analitycs does not support type:System.Single key:f");
    EXPECT_EQ(MessageOf([&] { event.AddEventParameterAutoPostfix("d", 1.5, false); }),
              "Analitycs does not support type:System.Double key:d");
    EXPECT_EQ(MessageOf([&] { event.AddEventParameterAutoPostfix("b", std::uint8_t{1}, false); }),
              "Analitycs does not support type:System.Byte key:b");
    EXPECT_THROW(event.AddEventParameterAutoPostfix("f", 1.5f, false), AnalyticsNotSupportedParameterTypeException);
    EXPECT_TRUE(event.EventParameters().Empty());
}

TEST(QuillAnalyticsEventTest, SettersChainWithTheirKeysAndPostfixes)
{
    QuillAnalyticsEvent event("e");
    event.SetSubEnvinoment("sub")
        .SetUid("u")
        .SetSex(AnalyticsConstants::Sex::Female)
        .SetCountry("NL")
        .SetSolvency(3)
        .SetAge(30)
        .SetLevel(7)
        .SetPartner("p")
        .SetRegDate(100)
        .SetOS("os 1")
        .SetBuildVersion("1.0");
    EXPECT_EQ(FullKeys(event), (std::vector<std::string>{"subenv/pd16", "uid", "sex", "country/pd16", "solvency", "age",
                                                         "level", "partner", "regdate", "os/pd16", "version/pd16"}));
    // The enum is stored as its number, 1 for Female.
    EXPECT_EQ(std::get<std::int32_t>(event.EventParameters().Find("sex")->value), 1);
    // The setters add without replacing, so a second call for the same key throws.
    EXPECT_THROW(event.SetAge(31), AnalyticsEventParameterAlreadyExistsException);
}

// Each parameter is written as key, colon, value, postfix and semicolon. The event type "e" does
// not appear, and an event without parameters leaves just the class name and a space.
TEST(QuillAnalyticsEventTest, TextFormNamesTheClassAndEveryParameter)
{
    QuillAnalyticsEvent event("e");
    event.AddEventParameter("a", std::string("x"), "/s", false);
    event.AddEventParameter("n", 5, "", false);
    EXPECT_EQ(event.ToString(), "QuillAnalyticsEvent a:x/s;n:5;");
    EXPECT_EQ(QuillAnalyticsErrorEvent().ToString(), "QuillAnalyticsErrorEvent ");
}

TEST(QuillAnalyticsErrorEventTest, StackHeadIsTheFirstTwoLinesWithoutSeparator)
{
    InvalidOperationException error("broken");
    error.SetStackTrace("at A\nat B\nat C");
    QuillAnalyticsErrorEvent event;
    event.SetException(error);
    EXPECT_EQ(event.EventType(), "errors");
    EXPECT_EQ(FullKeys(event), (std::vector<std::string>{"subtype/pd16", "stack_head/pd32"}));
    EXPECT_EQ(std::get<std::string>(event.EventParameters().Find("subtype")->value), "InvalidOperationException");
    // The two lines are joined with nothing between them: "at A" and "at B" become "at Aat B", and
    // "at C" is dropped.
    EXPECT_EQ(std::get<std::string>(event.EventParameters().Find("stack_head")->value), "at Aat B");

    EXPECT_EQ(QuillAnalyticsErrorEvent::StackHead("only"), "only");
    EXPECT_EQ(QuillAnalyticsErrorEvent::StackHead("one\n"), "one");
}

// The exception is only constructed, so it carries no stack trace. The parameter is still added,
// with empty text, and the gap is reported on the console, which must be captured before
// SetException runs.
TEST(QuillAnalyticsErrorEventTest, AnErrorNeverRaisedHasAnEmptyStackHeadAndAConsoleError)
{
    TestCommon::ConsoleCapture console;
    QuillAnalyticsErrorEvent event;
    event.SetException(FormatException("never raised"));
    EXPECT_EQ(std::get<std::string>(event.EventParameters().Find("stack_head")->value), "");
    EXPECT_EQ(console.Texts(Engine::LogType::Error), std::vector<std::string>{"exception.StackTrace is null!"});
}

TEST(QuillAnalyticsErrorEventTest, AStackTraceRecordedByRaiseIsUsed)
{
    try {
        Raise(InvalidOperationException("raised"));
    } catch (const Exception& error) {
        QuillAnalyticsErrorEvent event;
        event.SetException(error);
        // The trace depends on the build, so the test only asks that there is one.
        EXPECT_FALSE(std::get<std::string>(event.EventParameters().Find("stack_head")->value).empty());
    }
}

// The limit counts UTF-16 units while the text is UTF-8, so the kept length is given in bytes. A
// character outside the basic plane takes two units and four bytes and is never split: 398 letters
// plus one such character make 400 units and 402 bytes, and the "y" after it is cut.
TEST(QuillAnalyticsErrorEventTest, DescriptionKeepsAtMost400Utf16Units)
{
    struct Case {
        std::string description;
        std::size_t keptBytes;
    };
    const std::string astral = "\xF0\x9F\x98\x80";  // two UTF-16 units
    const std::vector<Case> cases = {
        {std::string(1000, 'x'), 400},
        {"short", 5},
        {std::string(399, 'x') + astral, 399},        // the pair would need units 400 and 401
        {std::string(398, 'x') + astral + "y", 402},  // exactly 400 units
        {std::string(400, 'x'), 400},
        {"", 0},
    };
    for (const Case& c : cases) {
        QuillAnalyticsErrorEvent event;
        event.SetDescription(c.description);
        const auto& kept = std::get<std::string>(event.EventParameters().Find("descr_string")->value);
        // The length printed on failure tells which case it was.
        EXPECT_EQ(kept, c.description.substr(0, c.keptBytes)) << c.description.size();
        EXPECT_EQ(event.EventParameters().Find("descr_string")->postfix, "/s");
    }
}

// The three fixed parameters come first and the optional ones follow. Values that were not given
// have no entry, so asking for Site() throws instead of returning empty text. The OS is required
// by the constructor but is not among the parameters, so OS() throws as well.
TEST(RequiredEventParametersHolderTest, FillsTheRequiredParametersInOrder)
{
    RequiredEventParametersHolder plain("proj", "Android", "1.2");
    std::vector<std::string> keys;
    for (const auto& parameter : plain.RequiredFixedEventParameters()) {
        keys.push_back(parameter.GetFullKey());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"project", "version/pd16", "v"}));
    EXPECT_EQ(plain.Project(), "proj");
    EXPECT_EQ(plain.BuildVersion(), "1.2");
    EXPECT_EQ(std::get<std::string>(plain.RequiredFixedEventParameters().Find("v")->value), "2");
    EXPECT_THROW(plain.Site(), KeyNotFoundException);
    EXPECT_THROW(plain.OS(), KeyNotFoundException);

    RequiredEventParametersHolder full("proj", "Android", "1.2", "site", "env", "visit");
    keys.clear();
    for (const auto& parameter : full.RequiredFixedEventParameters()) {
        keys.push_back(parameter.GetFullKey());
    }
    // "env" precedes "site", although the constructor takes the site first.
    EXPECT_EQ(keys, (std::vector<std::string>{"project", "version/pd16", "v", "env", "site", "visit_type"}));
    EXPECT_EQ(full.Environment(), "env");
    EXPECT_EQ(full.VisitType(), "visit");
}

// Each call fills in one more argument, so each message names the first one still missing:
// project, then os, then buildVersion.
TEST(RequiredEventParametersHolderTest, RefusesMissingValuesInOrder)
{
    EXPECT_EQ(MessageOf([] { RequiredEventParametersHolder("", "", ""); }), "project can not be null or empty!");
    EXPECT_EQ(MessageOf([] { RequiredEventParametersHolder("p", "", ""); }), "os can not be null or empty!");
    EXPECT_EQ(MessageOf([] { RequiredEventParametersHolder("p", "o", ""); }), "buildVersion can not be null or empty!");
}

} // namespace
