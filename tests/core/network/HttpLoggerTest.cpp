/*
 * Checks the log lines written for HTTP traffic, first by calling the logger directly and then
 * through a connection that logs around real requests to a loopback server. A capturing handler
 * registered with the global log manager collects the lines, and the tests compare them word for
 * word. Response lines start with a URI and then give an error, an empty or binary note, a
 * suppression note with the length, or the body itself. Task-based logging waits for the task to
 * settle, so the connection tests pump the web system before they look at the response line.
 */
#include "core/network/HttpLogger.hpp"

#include "common/http/LoopbackServer.hpp"
#include "common/http/WebPump.hpp"
#include "core/logging/ILogHandler.hpp"
#include "core/logging/LogManager.hpp"
#include "core/network/EngineHttpConnectionWithLogging.hpp"
#include "core/tasks/CancellationTokenSource.hpp"
#include "core/tasks/QuillTaskCompletionSource.hpp"
#include "engine/web/WebRequestSystem.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Quillhaven::QuillCore;
using namespace Quillhaven::QuillCore::HttpSystem;
using Logging::LogLevel;
using QuillTasks::QuillTaskStatus;

// Keeps the message text for the tests and checks tag and level on the way in, so a line written
// under another tag or level fails whichever test caused it.
class CapturingHandler : public Logging::ILogHandler {
public:
    void Init() override {}
    void Uninit() override {}
    void Log(std::string_view tag, LogLevel logLevel, std::string_view message) override
    {
        EXPECT_EQ(tag, "www\xE2\x96\xBA");
        EXPECT_EQ(logLevel, LogLevel::Info);
        lines.emplace_back(message);
    }
    std::vector<std::string> lines;
};

class HttpLoggerTest : public ::testing::Test {
protected:
    // The log manager is a process-wide singleton, so the destructor has to take the handler out
    // again; otherwise lines from later tests would still land in it. The member is already
    // initialised here because default member initialisers run before the constructor body.
    HttpLoggerTest() { Logging::LogManager::Instance().RegisterLogHandler(handler); }
    ~HttpLoggerTest() override { Logging::LogManager::Instance().UnregisterLogHandler(handler); }

    static HttpResponseMessage Response(std::int32_t status, HttpContentPtr content = nullptr)
    {
        HttpResponseMessage response(status);
        response.RequestMessage(std::make_shared<HttpRequestMessage>(HttpMethod::Get(), "http://h/api"));
        response.Content(std::move(content));
        return response;
    }

    std::shared_ptr<CapturingHandler> handler = std::make_shared<CapturingHandler>();
};

struct LineCase {
    const char* name;
    std::int32_t status;
    // A factory, so the body is built when the test runs rather than when the table is registered.
    // An empty function stands for a response without a body.
    std::function<HttpContentPtr()> content;
    bool suppress;
    std::int32_t maxLength;
    std::string expected;
};

// Joins the handler fixture with a parameter through WithParamInterface, since TestWithParam would
// bring in a second Test base.
class HttpLoggerLineTest : public HttpLoggerTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(HttpLoggerLineTest, ResponseLineDescribesTheAnswer)
{
    const auto& param = GetParam();
    HttpLogger::LogResponse(Response(param.status, param.content ? param.content() : nullptr), param.suppress,
                            param.maxLength, std::nullopt);
    EXPECT_EQ(handler->lines, std::vector<std::string>{param.expected});
}

HttpContentPtr Text(std::string text)
{
    return std::make_shared<StringContent>(text);
}

// The limit is inclusive: ten characters pass a limit of 10, eleven do not. Length counts UTF-16
// units, so an accented letter (1) plus an emoji outside the basic plane (2) gives 3 and exceeds
// 2. A text body of length zero reads the same as no body. In the last case the single tab and
// carriage return stay, while the run of space, CR and LF and the pair of no-break spaces vanish.
INSTANTIATE_TEST_SUITE_P(
    Lines, HttpLoggerLineTest,
    ::testing::Values(
        LineCase{"Error", 404, [] { return Text("gone"); }, false, 100, "http://h/api ERROR: NotFound: Not Found"},
        LineCase{"NoBody", 200, {}, false, 100, "http://h/api DATA(Empty. Length=0)"},
        LineCase{"EmptyText", 200, [] { return Text(""); }, false, 100, "http://h/api DATA(Empty. Length=0)"},
        LineCase{"Binary", 200, [] { return std::make_shared<ByteArrayContent>(Utils::Bytes{1, 2, 3}); }, false, 100,
                 "http://h/api DATA(binary)"},
        LineCase{"AtTheLimit", 200, [] { return Text("0123456789"); }, false, 10, "http://h/api DATA : 0123456789"},
        LineCase{"OverTheLimit", 200, [] { return Text("0123456789A"); }, false, 10,
                 "http://h/api DATA(Log suppressed. Length=11)"},
        LineCase{"LengthInUtf16Units", 200, [] { return Text("\xC3\xA9\xF0\x9F\x98\x80"); }, false, 2,
                 "http://h/api DATA(Log suppressed. Length=3)"},
        LineCase{"SuppressedByFlag", 201, [] { return Text("secret"); }, true, 100,
                 "http://h/api DATA(Log suppressed. Length=6)"},
        LineCase{"WhitespaceRemoval", 200, [] { return Text("{\n  \"a\": 1\n}"); }, false, 100,
                 "http://h/api DATA : {\"a\": 1}"},
        LineCase{"SingleTabsAndReturnsStay", 200, [] { return Text("a\tb\rc \r\nd\xC2\xA0\xC2\xA0" "e"); }, false,
                 100, "http://h/api DATA : a\tb\rcde"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(HttpLoggerTest, PrefixComesFromTheOverrideOrTheRequest)
{
    HttpLogger::LogResponse(Response(200), false, 10, std::string("override"));
    // Without a request and without an override the prefix is empty, but the separating space is
    // still written.
    HttpResponseMessage orphan(200);
    HttpLogger::LogResponse(orphan, false, 10, std::nullopt);
    EXPECT_EQ(handler->lines, (std::vector<std::string>{"override DATA(Empty. Length=0)", " DATA(Empty. Length=0)"}));
}

TEST_F(HttpLoggerTest, RequestLineHoldsUriMethodAndBody)
{
    HttpRequestMessage request(HttpMethod::Post(), "http://h/event");
    HttpLogger::LogRequest(request);
    request.Content(Text("{\"type\":\"x\"}"));
    HttpLogger::LogRequest(request);
    EXPECT_EQ(handler->lines,
              (std::vector<std::string>{"http://h/event POST: ", "http://h/event POST: {\"type\":\"x\"}"}));
}

// The task overloads attach to a pending task and write when it resolves; a cancelled task leaves
// no line. The suppression choice can be a fixed flag or a predicate that receives the finished
// response.
TEST_F(HttpLoggerTest, TaskFormsWriteOnResolveAndNothingOnRejection)
{
    QuillTasks::QuillTaskCompletionSource<HttpResponseMessagePtr> resolved;
    QuillTasks::QuillTaskCompletionSource<HttpResponseMessagePtr> rejected;
    HttpLogger::LogResponse(resolved.ResultTask(), [](const HttpResponseMessagePtr& response) {
        return response->StatusCode() == 202;
    }, 100, std::string("uri"));
    HttpLogger::LogResponse(rejected.ResultTask(), false, 100, std::string("uri"));
    // Nothing may be written while both tasks are still pending.
    EXPECT_TRUE(handler->lines.empty());

    auto answer = std::make_shared<HttpResponseMessage>(Response(202, Text("hidden")));
    resolved.SetValue(answer);
    rejected.CancelTask();
    EXPECT_EQ(handler->lines, std::vector<std::string>{"uri DATA(Log suppressed. Length=6)"});

    QuillTasks::QuillTaskCompletionSource<HttpResponseMessagePtr> noPredicate;
    // An empty function counts as "do not suppress". The same answer that was hidden by the
    // predicate above is now written in full.
    HttpLogger::LogResponse(noPredicate.ResultTask(), std::function<bool(const HttpResponseMessagePtr&)>(), 100,
                            std::string("uri"));
    noPredicate.SetValue(answer);
    EXPECT_EQ(handler->lines.back(), "uri DATA : hidden");
}

// Scanning goes left to right, and a line feed at the current position is removed by itself before
// a whitespace run is considered. In "a \n b" the scan meets the space first, so the run of three
// goes and "ab" is left. In "a\n b" the line feed goes alone, and the single space after it stays,
// giving "a b".
TEST(HttpLoggerRemoveLogBreaksTest, MatchesTheLineFeedOrWhitespaceRunRule)
{
    EXPECT_EQ(HttpLogger::RemoveLogBreaks(""), "");
    EXPECT_EQ(HttpLogger::RemoveLogBreaks("a b"), "a b");
    EXPECT_EQ(HttpLogger::RemoveLogBreaks("a\nb"), "ab");
    EXPECT_EQ(HttpLogger::RemoveLogBreaks("a \n b"), "ab");
    EXPECT_EQ(HttpLogger::RemoveLogBreaks("a\n b"), "a b");
    EXPECT_EQ(HttpLogger::RemoveLogBreaks("  lead and trail  "), "lead and trail");
    // A single wide space is kept like any other single whitespace character, and a byte that is
    // not valid UTF-8 passes through unchanged.
    EXPECT_EQ(HttpLogger::RemoveLogBreaks("\xE2\x80\x83x\xFF y"), "\xE2\x80\x83x\xFF y");
}

class EngineHttpConnectionWithLoggingTest : public HttpLoggerTest {
protected:
    EngineHttpConnectionWithLoggingTest()
    {
        server.Routes().Get("/json", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("{\n  \"ok\": true\n}", "application/json");
        });
        server.Routes().Get("/png", [](const httplib::Request&, httplib::Response& res) {
            // The explicit length makes the body exactly four bytes, the first of which is not
            // valid UTF-8 on its own.
            res.set_content(std::string("\x89PNG", 4), "image/png");
        });
        server.Routes().Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        server.Start();
    }

    // Registers a request and pumps the web system until its task leaves Pending. Because it
    // waits, the request line and response line of one call come before those of the next, which
    // the exact list comparison below relies on.
    HttpResponseTaskPtr Send(EngineHttpConnectionWithLogging& logging, HttpMethod method, std::string_view path)
    {
        auto task = logging.RegisterRequest(std::make_shared<HttpRequestMessage>(std::move(method), server.Url(path)));
        EXPECT_TRUE(TestCommon::PumpUntil(web, [&] { return task->Status() != QuillTaskStatus::Pending; }));
        return task;
    }

    // Order matters: the connection is built from web, so web has to be declared first, and it is
    // destroyed after this fixture's handle to the connection is released.
    TestCommon::LoopbackServer server;
    Engine::Web::WebRequestSystem web;
    std::shared_ptr<EngineHttpConnection> connection = std::make_shared<EngineHttpConnection>(web);
};

TEST_F(EngineHttpConnectionWithLoggingTest, WritesARequestAndAResponseLinePerRequest)
{
    EngineHttpConnectionWithLogging logging(std::nullopt, connection);
    Send(logging, HttpMethod::Get(), "/json");
    // HEAD on the same route brings no body back, so its response is logged as empty even though
    // GET returns JSON.
    Send(logging, HttpMethod::Head(), "/json");
    Send(logging, HttpMethod::Get(), "/png");
    Send(logging, HttpMethod::Get(), "/missing");

    const std::string base = server.BaseUrl();
    EXPECT_EQ(handler->lines, (std::vector<std::string>{
                                  base + "/json GET: ",
                                  base + "/json DATA : {\"ok\": true}",
                                  base + "/json HEAD: ",
                                  base + "/json DATA(Empty. Length=0)",
                                  base + "/png GET: ",
                                  base + "/png DATA(binary)",
                                  base + "/missing GET: ",
                                  base + "/missing ERROR: NotFound: Not Found",
                              }));
}

TEST_F(EngineHttpConnectionWithLoggingTest, SettingsSuppressBodiesAndCancelledRequestsWriteNoResponse)
{
    HttpLoggerSettings settings;
    settings.MaxResponseLength = 5;
    EngineHttpConnectionWithLogging logging(settings, connection);
    Send(logging, HttpMethod::Get(), "/json");
    // The reported length is that of the raw body, 16 units with its line breaks and indentation,
    // not the 12 that would remain after break removal.
    EXPECT_EQ(handler->lines.back(), server.Url("/json") + " DATA(Log suppressed. Length=16)");

    QuillTasks::CancellationTokenSource token;
    // Cancelled before registration, so the task is already rejected on return and no pumping is
    // needed. The request line is still written, which is why it is the last entry.
    token.Cancel();
    auto refused = logging.RegisterRequest(std::make_shared<HttpRequestMessage>(HttpMethod::Get(), server.Url("/json")),
                                           token.Token());
    EXPECT_EQ(refused->Status(), QuillTaskStatus::Rejected);
    EXPECT_EQ(handler->lines.back(), server.Url("/json") + " GET: ");

    auto inFlight = logging.RegisterRequest(std::make_shared<HttpRequestMessage>(HttpMethod::Get(), server.Url("/json")));
    // Cancelling rejects the running task at once. The poll afterwards gives a late answer the
    // chance to add a line, and the count stays at four: one full pair plus two request lines.
    logging.CancelAllRequests();
    EXPECT_EQ(inFlight->Status(), QuillTaskStatus::Rejected);
    web.Poll();
    EXPECT_EQ(handler->lines.size(), 4u);
}

} // namespace
