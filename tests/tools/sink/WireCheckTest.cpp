/*
 * These tests run CheckRequest over hand-made requests and look at the kind, the label, the
 * decoded details and the problems it returns. Three builders give well-formed requests; the tests
 * for malformed input change one thing in a copy and search the joined problem texts for an
 * expected phrase. The matches are on substrings, so a request may have further problems without
 * failing a case. The last tests call the field parser and the URL decoder directly.
 */
#include "WireCheck.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Sink::CheckRequest;
using Sink::RequestKind;
using Sink::SinkRequest;

// The body has no blanks between tokens, because whitespace there is itself reported. Content-Type
// must stay first and "charset" last: the cases below reach them through headers[0] and pop_back.
SinkRequest GoodEvent()
{
    return {"POST", "/event", "",
            {{"Content-Type", "text/plain; charset=utf-8"}, {"charset", "utf-8"}},
            R"([{"date/datetime":1700000000,"type":"registration","project":"p","version/pd16":"1","v":"2",)"
            R"("uid/s":"u","visits/ui64":1,"flag/b":true}])"};
}

// In this form the fields travel in the query and the body is the log text itself, which the check
// returns as the detail "log".
SinkRequest GoodLogV2()
{
    return {"POST", "/addlog", "device=a%20b&project=p&type=exception&v=2",
            {{"Content-Type", "text/plain; charset=utf-8"}}, "message at frame"};
}

// Here the query is empty and all fields, the log among them, are form-encoded in the body.
SinkRequest GoodLogV1()
{
    return {"POST", "/addlog", "",
            {{"Content-Type", "application/x-www-form-urlencoded; charset=utf-8"}},
            "build=7&project=p&type=crash&log=went+wrong%26"};
}

// Each problem ends with a line feed, so a searched phrase, which holds none, cannot match across
// two problems.
std::string Problems(const Sink::WireCheck& check)
{
    std::string text;
    for (const auto& problem : check.problems) {
        text += problem + "\n";
    }
    return text;
}

TEST(WireCheckTest, WellFormedRequestsPass)
{
    auto event = CheckRequest(GoodEvent());
    EXPECT_EQ(event.kind, RequestKind::Event);
    EXPECT_TRUE(event.problems.empty()) << Problems(event);
    EXPECT_EQ(event.label, "registration");
    EXPECT_EQ(event.details["uid/s"], "u");

    // Blanks, quotation marks and escapes inside strings are not whitespace between tokens.
    SinkRequest escaped = GoodEvent();
    // The raw string passes the backslashes on unchanged, so it is the JSON parser that sees the
    // escapes.
    escaped.body = R"([{"type":"t","project":"p","v":"2","say/s":"a \" b \\ \u00e9 \n"}])";
    auto escapedCheck = CheckRequest(escaped);
    EXPECT_TRUE(escapedCheck.problems.empty()) << Problems(escapedCheck);

    auto v2 = CheckRequest(GoodLogV2());
    EXPECT_EQ(v2.kind, RequestKind::LogV2);
    EXPECT_TRUE(v2.problems.empty()) << Problems(v2);
    // The query holds a%20b, so this shows that details carry decoded values.
    EXPECT_EQ(v2.details["device"], "a b");
    EXPECT_EQ(v2.details["log"], "message at frame");
    EXPECT_EQ(v2.label, "exception");

    auto v1 = CheckRequest(GoodLogV1());
    EXPECT_EQ(v1.kind, RequestKind::LogV1);
    EXPECT_TRUE(v1.problems.empty()) << Problems(v1);
    // Decoding form text turns the plus in went+wrong%26 into a blank and %26 into an ampersand.
    EXPECT_EQ(v1.details["log"], "went wrong&");
    EXPECT_EQ(v1.label, "crash");
}

TEST(WireCheckTest, MalformedEventsAreNamed)
{
    // `spoil` edits a fresh good request, `problem` is a phrase that must appear among the
    // reported problems, and `what` only names the case in a failure message.
    struct Case {
        const char* what;
        std::function<void(SinkRequest&)> spoil;
        const char* problem;
    };
    // Bodies replaced here keep type, project and v where the case is about another member, so the
    // phrase points at the intended fault. In the UTF-8 case, C3 opens a two-byte sequence and 28
    // cannot continue it.
    const std::vector<Case> cases = {
        {"no charset header", [](SinkRequest& r) { r.headers.pop_back(); }, "no \"charset\" header"},
        {"wrong media type", [](SinkRequest& r) { r.headers[0].second = "application/json; charset=utf-8"; },
         "expected media type text/plain"},
        {"no charset parameter", [](SinkRequest& r) { r.headers[0].second = "text/plain"; }, "lacks charset=utf-8"},
        {"object body", [](SinkRequest& r) { r.body = R"({"type":"x"})"; }, "exactly one object"},
        {"two objects", [](SinkRequest& r) { r.body = R"([{"type":"x"},{"type":"y"}])"; }, "exactly one object"},
        {"not json", [](SinkRequest& r) { r.body = "[{"; }, "body is not JSON"},
        {"whitespace", [](SinkRequest& r) { r.body = R"([{"type": "x","project":"p","v":"2"}])"; }, "whitespace"},
        {"trailing line feed", [](SinkRequest& r) { r.body += "\n"; }, "whitespace"},
        {"no postfix", [](SinkRequest& r) { r.body = R"([{"type":"x","project":"p","v":"2","date":1}])"; },
         "member \"date\" has no type postfix"},
        {"unknown postfix", [](SinkRequest& r) { r.body = R"([{"type":"x","project":"p","v":"2","a/q":1}])"; },
         "unknown postfix /q"},
        {"negative unsigned", [](SinkRequest& r) { r.body = R"([{"type":"x","project":"p","v":"2","a/ui64":-1}])"; },
         "must be a non-negative integer"},
        {"text datetime", [](SinkRequest& r) { r.body = R"([{"type":"x","project":"p","v":"2","d/datetime":"1"}])"; },
         "must be an integer"},
        {"missing type", [](SinkRequest& r) { r.body = R"([{"project":"p","v":"2"}])"; }, "\"type\" is missing"},
        {"bad utf-8", [](SinkRequest& r) { r.body = "[{\"type\":\"\xC3\x28\"}]"; }, "not valid UTF-8"},
        {"byte-order mark", [](SinkRequest& r) { r.body = "\xEF\xBB\xBF" + r.body; }, "byte-order mark"},
        {"GET", [](SinkRequest& r) { r.method = "GET"; }, "expected POST"},
    };
    for (const Case& c : cases) {
        // Building the request anew for each case keeps one case's damage out of the next.
        SinkRequest request = GoodEvent();
        c.spoil(request);
        auto check = CheckRequest(request);
        EXPECT_NE(Problems(check).find(c.problem), std::string::npos) << c.what << ":\n" << Problems(check);
    }
}

TEST(WireCheckTest, MalformedLogsAreNamed)
{
    // These cases hold finished requests instead of edits, since each is prepared by name above
    // the table.
    struct Case {
        const char* what;
        SinkRequest request;
        const char* problem;
    };
    SinkRequest v2NoV = GoodLogV2();
    v2NoV.query = "project=p&type=exception";
    SinkRequest v2Order = GoodLogV2();
    // All three fields are present, so only their order is wrong: the check finds "type" where it
    // expects "project".
    v2Order.query = "type=exception&project=p&v=2";
    SinkRequest v2Version = GoodLogV2();
    v2Version.query = "project=p&type=exception&v=1";
    SinkRequest v2Control = GoodLogV2();
    // The string is not raw, so \t is a real tab character, which counts as a control character in
    // a log text.
    v2Control.body = "tab\there";
    SinkRequest v2Empty = GoodLogV2();
    v2Empty.body = "";
    SinkRequest v1NoLog = GoodLogV1();
    v1NoLog.body = "project=p&type=crash";
    SinkRequest v1Charset = GoodLogV1();
    v1Charset.headers[0].second = "application/x-www-form-urlencoded";
    SinkRequest v1EmptyProject = GoodLogV1();
    // The name is present with an empty value, which is reported differently from a field that is
    // absent.
    v1EmptyProject.body = "project=&type=crash&log=x";
    const std::vector<Case> cases = {
        {"v2 without v", v2NoV, "the query holds too few fields"},
        {"v2 out of order", v2Order, "expected \"project\""},
        {"v2 version 1", v2Version, "the query's v is \"1\", expected 2"},
        {"v2 control characters", v2Control, "control characters"},
        {"v2 empty text", v2Empty, "the log text is empty"},
        {"v1 without log", v1NoLog, "the form holds too few fields"},
        {"v1 without charset", v1Charset, "lacks charset=utf-8"},
        {"v1 empty project", v1EmptyProject, "field \"project\" is empty"},
    };
    for (const Case& c : cases) {
        auto check = CheckRequest(c.request);
        EXPECT_NE(Problems(check).find(c.problem), std::string::npos) << c.what << ":\n" << Problems(check);
    }
}

TEST(WireCheckTest, NestingIsLimitedBeforeTheBodyIsParsed)
{
    // Returns `depth` opening brackets followed by as many closing ones, so nested(2) is [[]].
    auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // Places the value inside an otherwise complete event, which adds two levels of its own: the
    // array and the object.
    auto event = [](const std::string& value) { return R"([{"type":"t","project":"p","v":"2","x/s":)" + value + "}]"; };
    struct Case {
        const char* what;
        std::string body;
        bool refused;
    };
    // The first two cases lie on either side of the limit: with 64 levels, 62 + 2 = 64 is accepted
    // and 63 + 2 = 65 is refused. The very deep ones would strain a recursive parser, so the depth
    // has to be measured before parsing. Brackets inside a string do not count.
    const std::vector<Case> cases = {
        // The event's array and object count: a value inside may nest 62 more levels.
        {"at the limit", event(nested(Sink::MaxJsonDepth - 2)), false},
        {"one over the limit", event(nested(Sink::MaxJsonDepth - 1)), true},
        {"a hundred thousand deep", event(nested(100000)), true},
        {"deep with nothing else", nested(100000), true},
        {"unclosed", std::string(100000, '{'), true},
        {"brackets inside strings", R"([{"type":"t","project":"p","v":"2","x/s":")" + std::string(1000, '[') + "\"}]", false},
    };
    for (const Case& c : cases) {
        SinkRequest request = GoodEvent();
        request.body = c.body;
        const auto check = CheckRequest(request);
        // Only the nesting message decides the result; other problems in these bodies are ignored.
        // The 64 is written out here while the cases derive from MaxJsonDepth, so the two must
        // agree.
        const bool refused = Problems(check).find("nests deeper than 64 levels") != std::string::npos;
        EXPECT_EQ(refused, c.refused) << c.what << ":\n" << Problems(check);
    }
    // The outer object, the array and the object inside it make 3. The brackets in the string add
    // nothing, and the empty object under "c" reaches only 2.
    EXPECT_EQ(Sink::JsonNestingDepth(R"({"a":[1,{"b":"]]]"}],"c":{}})"), 3u);
}

TEST(WireCheckTest, OtherPathsAreUnknown)
{
    SinkRequest request = GoodEvent();
    // One extra letter is enough, so the path is compared whole and not by its beginning.
    request.path = "/events";
    auto check = CheckRequest(request);
    EXPECT_EQ(check.kind, RequestKind::Unknown);
    EXPECT_FALSE(check.problems.empty());
}

TEST(WireCheckTest, FieldsAreDecodedInOrder)
{
    // The flag true turns a plus into a blank. A field without an equals sign gets an empty value,
    // an empty name is kept, and %zz stays as it is because zz is not hexadecimal.
    auto fields = Sink::ParseFields("a=1&b=x%20y+z&c&=e&bad=%zz", true);
    ASSERT_EQ(fields.size(), 5u);
    EXPECT_EQ(fields[1], (std::pair<std::string, std::string>{"b", "x y z"}));
    EXPECT_EQ(fields[2], (std::pair<std::string, std::string>{"c", ""}));
    EXPECT_EQ(fields[3], (std::pair<std::string, std::string>{"", "e"}));
    EXPECT_EQ(fields[4].second, "%zz");
    // With false the plus is ordinary text.
    EXPECT_EQ(Sink::UrlDecode("a+b", false), "a+b");
}

} // namespace
