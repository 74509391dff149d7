/*
 * Pins the exact JSON text that WriteAnalyticsEventBody makes of an event: an array holding one
 * object, whose members are the event's parameters in order, each named by key plus postfix. The
 * first test goes through AnalyticsManager, which completes the event before it is sent to a
 * recording connection; the others build an event by hand and serialize it with the shared compact
 * serializer.
 */
#include "core/analytics/AnalyticsEventBody.hpp"

#include "core/analytics/AnalyticsManager.hpp"
#include "core/analytics/QuillAnalyticsBackend.hpp"
#include "core/analytics/QuillAnalyticsEvent.hpp"

#include "core/analytics/AnalyticsTestSupport.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

using namespace Quillhaven::QuillCore;
using namespace Quillhaven::QuillCore::AnalyticsSystem;
using AnalyticsTest::RecordingConnection;
using AnalyticsTest::RecordingFlogs;

const Utils::JsonLibrarySerializer compact(false);

std::string BodyOf(const QuillAnalyticsEvent& event) { return WriteAnalyticsEventBody(event, compact); }

// The event's own "date" comes first, then the type and the required parameters, then the common
// ones in the order they were set. The task is expected to be resolved by the time SendEvent
// returns, so the test needs no wait.
TEST(AnalyticsEventBodyTest, RegistrationIsCompletedAndWrittenInMemberOrder)
{
    auto connection = std::make_shared<RecordingConnection>();
    auto flogs = std::make_shared<RecordingFlogs>();
    AnalyticsParameters common;
    common.Set(AnalyticsEventParameter("uid", std::string("dev-1"), "/s"));
    common.Set(AnalyticsEventParameter("advertising_id", std::string("ad-2"), "/s"));
    common.Set(AnalyticsEventParameter("regdate", std::int64_t{1700000000}, "/datetime"));
    AnalyticsManager manager(std::make_shared<RequiredEventParametersHolder>("fenceline", "Android", "0.1.0"),
                             std::make_shared<QuillAnalyticsBackend>("http://127.0.0.1:1/event", connection), flogs,
                             common);

    auto event = std::make_shared<QuillAnalyticsEvent>("registration");
    event->AddEventParameter("date", std::int64_t{1700000123}, "/datetime", false);
    auto task = manager.SendEvent(event);

    ASSERT_EQ(task->Status(), QuillTasks::QuillTaskStatus::Resolved);
    ASSERT_EQ(connection->requests.size(), 1u);
    EXPECT_EQ(connection->Body(),
              R"([{"date/datetime":1700000123,"type":"registration","project":"fenceline","version/pd16":"0.1.0",)"
              R"("v":"2","uid/s":"dev-1","advertising_id/s":"ad-2","regdate/datetime":1700000000}])");
}

TEST(AnalyticsEventBodyTest, TextIsEscapedOnlyWhereJsonRequires)
{
    QuillAnalyticsEvent event("e");
    event.AddEventParameter("q", std::string("say \"hi\" \\ back/slash"), "/s", false);
    // The NUL is added as a char because a literal would end there when converted to a string.
    // "\x1f" stands apart from "del" because a hex escape takes in every hex digit that follows,
    // here also the d and the e.
    event.AddEventParameter("c", std::string("tab\tline\nnul") + '\0' + "\x1f" + "del\x7f", "/s", false);
    event.AddEventParameter("u", std::string("Zürich ☃ \xF0\x9F\x98\x80"), "/s", false);
    // The slash, the DEL character and the non-ASCII text pass through as they are; only quotes,
    // backslashes and control characters below 0x20 are escaped.
    EXPECT_EQ(BodyOf(event), "[{\"q/s\":\"say \\\"hi\\\" \\\\ back/slash\","
                             "\"c/s\":\"tab\\tline\\nnul\\u0000\\u001fdel\x7f\","
                             "\"u/s\":\"Zürich ☃ \xF0\x9F\x98\x80\"}]");
}

// The 64-bit limits would lose digits if a value passed through a double, which is exact only up
// to 2^53.
TEST(AnalyticsEventBodyTest, IntegersOfEveryWidthAreDecimalAndBooleansBare)
{
    QuillAnalyticsEvent event("e");
    event.AddEventParameter("i16", std::numeric_limits<std::int16_t>::min(), "/i16", false);
    event.AddEventParameter("u16", std::numeric_limits<std::uint16_t>::max(), "/ui16", false);
    event.AddEventParameter("i32", std::numeric_limits<std::int32_t>::min(), "/i32", false);
    event.AddEventParameter("u32", std::numeric_limits<std::uint32_t>::max(), "/ui32", false);
    event.AddEventParameter("i64", std::numeric_limits<std::int64_t>::min(), "/i64", false);
    event.AddEventParameter("u64", std::numeric_limits<std::uint64_t>::max(), "/ui64", false);
    event.AddEventParameter("yes", true, "/b", false);
    event.AddEventParameter("no", false, "/b", false);
    EXPECT_EQ(BodyOf(event), "[{\"i16/i16\":-32768,\"u16/ui16\":65535,\"i32/i32\":-2147483648,"
                             "\"u32/ui32\":4294967295,\"i64/i64\":-9223372036854775808,"
                             "\"u64/ui64\":18446744073709551615,\"yes/b\":true,\"no/b\":false}]");
}

TEST(AnalyticsEventBodyTest, EmptyPostfixNamesTheMemberByItsPlainKey)
{
    // The constructor's type is not written by the serializer itself; "type" appears here only
    // because it is added as a parameter.
    QuillAnalyticsEvent event("e");
    event.AddEventParameter("type", std::string("e"), "", false);
    event.AddEventParameter("empty", std::string(), "/s", false);
    EXPECT_EQ(BodyOf(event), R"([{"type":"e","empty/s":""}])");
}

TEST(AnalyticsEventBodyTest, ReplacedParameterKeepsItsPosition)
{
    QuillAnalyticsEvent event("e");
    event.AddEventParameter("a", 1, "/ui32", false);
    event.AddEventParameter("b", 2, "/ui32", false);
    // The last argument allows replacing: "a" takes the value 3 but stays ahead of "b".
    event.AddEventParameter("a", 3, "/ui32", true);
    EXPECT_EQ(BodyOf(event), R"([{"a/ui32":3,"b/ui32":2}])");
}

// The event tells parameters apart by plain key, so "a/s" and "a" are both accepted. Their full
// keys are both "a/s", and the clash shows only when the body is written.
TEST(AnalyticsEventBodyTest, TwoParametersWithTheSameFullKeyAreRefused)
{
    QuillAnalyticsEvent event("e");
    event.AddEventParameter("a/s", std::string("x"), "", false);
    event.AddEventParameter("a", std::string("y"), "/s", false);
    EXPECT_EQ(AnalyticsTest::MessageOf([&] { BodyOf(event); }), "An item with the same key has already been added. Key: a/s");
}

TEST(AnalyticsEventBodyTest, TextThatIsNotUtf8IsASerializationFailure)
{
    QuillAnalyticsEvent event("e");
    // 0xC3 opens a two-byte sequence, but 0x28 is not a continuation byte. Adding the text must
    // still succeed; only writing it fails.
    event.AddEventParameter("bad", std::string("\xC3\x28"), "/s", false);
    EXPECT_THROW(BodyOf(event), Utils::SerializationException);
}

} // namespace
