/*
 * Runs the HTTP connection against a real loopback server and checks how each ending of a request
 * shows up in its task. RegisterRequest() returns a pending task, and the tests pump the web
 * request facility until that task settles. An HTTP answer resolves the task whatever its status,
 * and a transport failure also resolves it, with status code 0 and no body; cancellation rejects
 * it. Invalid requests throw from RegisterRequest() itself. The server's handlers share the flags
 * released and slowEntered with the test thread, which is why both are atomic.
 */
#include "core/network/EngineHttpConnection.hpp"

#include "common/http/LoopbackServer.hpp"
#include "common/http/WebPump.hpp"
#include "core/errors/SystemExceptions.hpp"
#include "core/network/HttpUtils.hpp"
#include "core/tasks/CancellationTokenSource.hpp"
#include "core/tasks/TaskRejectedException.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/web/WebRequestSystem.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

using namespace Quillhaven::QuillCore;
using namespace Quillhaven::QuillCore::HttpSystem;
using QuillTasks::CancellationTokenSource;
using QuillTasks::QuillTaskStatus;
using TestCommon::LoopbackServer;
using TestCommon::PumpUntil;

Utils::Bytes Bytes(std::string_view text)
{
    return {text.begin(), text.end()};
}

// Gives a missing body its own text, so a comparison can tell it from a body that is present but
// empty.
std::string BodyText(const HttpResponseMessagePtr& response)
{
    return response->Content() ? response->Content()->ReadAsString() : "<no body>";
}

/// The reason a rejected task carries (its aggregate's single inner error).
ExceptionPtr Reason(const HttpResponseTaskPtr& task)
{
    return task->Error() ? task->Error()->InnerException() : nullptr;
}

// Owns the server, the facility and a connection over it, with one route for each kind of answer
// the tests need. Nothing completes by itself: the test has to pump or poll web for a task to be
// resolved.
class EngineHttpConnectionTest : public ::testing::Test {
protected:
    EngineHttpConnectionTest()
    {
        auto& routes = server.Routes();
        routes.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("X-Custom", "custom");
            res.set_header("Content-Language", "en");
            res.set_content("hello", "text/plain; charset=utf-8");
        });
        routes.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.body, "application/octet-stream");
        });
        routes.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("nothing here", "text/plain");
        });
        // Holds the answer until released is set, or for at most 1000 x 5 ms, about five seconds,
        // so a failed test can't block the server forever. The counter tells the test that the
        // request has really arrived.
        routes.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            ++slowEntered;
            for (int i = 0; i < 1000 && !released; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            res.set_content("late", "text/plain");
        });
        // Announces 1000 bytes but writes only 10: the second call comes with offset 10 and
        // returns false, which ends the transfer early.
        routes.Get("/cut", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(1000, "text/plain", [](size_t offset, size_t, httplib::DataSink& sink) {
                if (offset > 0) {
                    return false;
                }
                sink.write(std::string(10, 'x').data(), 10);
                return true;
            });
        });
        // The target would answer 200, so a POST that was followed as a GET would look like a
        // success.
        routes.Post("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello", 302); });
        // Distinct first and last bytes reveal a body of 5 MiB that was cut or shifted, which its
        // length alone would not.
        routes.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            std::string body(5 * 1024 * 1024, 'q');
            body.front() = '<';
            body.back() = '>';
            res.set_content(body, "application/octet-stream");
        });
        server.Start();
    }

    // This body runs before the members are destroyed, so a handler still sleeping in /slow
    // returns within a few milliseconds instead of using up its five seconds while the server goes
    // down.
    ~EngineHttpConnectionTest() override { released = true; }

    HttpRequestMessagePtr Request(HttpMethod method, std::string_view path)
    {
        return std::make_shared<HttpRequestMessage>(std::move(method), server.Url(path));
    }

    // Registers the request and pumps until its task settles. Any outcome but a resolved task
    // fails the test and returns null, so callers check the result before using it.
    HttpResponseMessagePtr Send(const HttpRequestMessagePtr& request)
    {
        auto task = connection.RegisterRequest(request);
        EXPECT_TRUE(PumpUntil(web, [&] { return task->Status() != QuillTaskStatus::Pending; }));
        EXPECT_EQ(task->Status(), QuillTaskStatus::Resolved);
        return task->Status() == QuillTaskStatus::Resolved ? task->Result() : nullptr;
    }

    // The order of the members matters, as they are destroyed in reverse. The flags come before
    // the server because its handlers use them through this, and web comes before the connection
    // that refers to it.
    std::atomic<bool> released{false};
    std::atomic<int> slowEntered{0};
    LoopbackServer server;
    Engine::Web::WebRequestSystem web;
    EngineHttpConnection connection{web};
};

TEST_F(EngineHttpConnectionTest, GetResolvesWithBodyAndHeadersSplitBetweenResponseAndBody)
{
    auto request = Request(HttpMethod::Get(), "/hello");
    auto response = Send(request);
    ASSERT_NE(response, nullptr);

    EXPECT_EQ(response->StatusCode(), 200);
    EXPECT_EQ(response->RequestMessage(), request);
    EXPECT_EQ(BodyText(response), "hello");
    // The body is kept as bytes even for a text type; ReadAsString() decodes it on request.
    EXPECT_NE(dynamic_cast<ByteArrayContent*>(response->Content().get()), nullptr);
    const auto& body = response->Content()->Headers();
    EXPECT_EQ(body.ContentType()->ToString(), "text/plain; charset=utf-8");
    EXPECT_EQ(body.TryGetValues("Content-Language"), std::vector<std::string>{"en"});
    EXPECT_TRUE(body.Contains("Content-Length"));
    // Content-Type describes the body and appears only in the body's headers, while a custom
    // header such as X-Custom is found in both collections.
    EXPECT_FALSE(response->Headers().Contains("Content-Type"));
    EXPECT_TRUE(response->Headers().Contains("X-Custom"));
    EXPECT_TRUE(body.Contains("X-Custom"));
    EXPECT_EQ(connection.ExecutingRequestCount(), 0u);
}

TEST_F(EngineHttpConnectionTest, TextBodyIsSentWithItsContentType)
{
    auto request = Request(HttpMethod::Post(), "/echo");
    request->Content(std::make_shared<StringContent>("{\"a\":1}"));
    auto response = Send(request);
    ASSERT_NE(response, nullptr);

    const auto seen = server.LastRequest();
    EXPECT_EQ(seen.Body, "{\"a\":1}");
    EXPECT_EQ(seen.Headers.find("Content-Type")->second, "text/plain; charset=utf-8");
    EXPECT_EQ(BodyText(response), "{\"a\":1}");
}

TEST_F(EngineHttpConnectionTest, ByteBodyIsSentAsItStands)
{
    auto request = Request(HttpMethod::Post(), "/echo");
    // The explicit length is needed because the data begins with a zero byte, at which a plain
    // literal would end and give an empty string.
    const std::string bytes("\x00\x01\xFE\xFF", 4);
    request->Content(std::make_shared<ByteArrayContent>(Bytes(bytes)));
    auto response = Send(request);
    ASSERT_NE(response, nullptr);

    EXPECT_EQ(server.LastRequest().Body, bytes);
    EXPECT_EQ(server.LastRequest().Headers.find("Content-Type")->second, "application/octet-stream");
    EXPECT_EQ(response->Content()->ReadAsByteArray(), Bytes(bytes));
}

TEST_F(EngineHttpConnectionTest, EmptyBodyIsSentWithoutUpload)
{
    auto request = Request(HttpMethod::Post(), "/echo");
    request->Content(std::make_shared<StringContent>(""));
    ASSERT_NE(Send(request), nullptr);

    const auto seen = server.LastRequest();
    EXPECT_EQ(seen.Body, "");
    // With nothing to upload, the type that StringContent carries is not sent either.
    EXPECT_NE(seen.Headers.find("Content-Type")->second, "text/plain; charset=utf-8");
}

TEST_F(EngineHttpConnectionTest, HeadHasNoBody)
{
    auto response = Send(Request(HttpMethod::Head(), "/hello"));
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->StatusCode(), 200);
    EXPECT_EQ(server.LastRequest().Method, "HEAD");
    // A HEAD answer has headers only, and its content is null rather than an empty body.
    EXPECT_EQ(response->Content(), nullptr);
}

TEST_F(EngineHttpConnectionTest, HeaderWithTwoValuesIsSentWithTheFirst)
{
    auto request = Request(HttpMethod::Get(), "/hello");
    request->Headers().TryAddWithoutValidation("X-Multi", "first");
    request->Headers().TryAddWithoutValidation("X-Multi", "second");
    ASSERT_NE(Send(request), nullptr);

    const auto seen = server.LastRequest();
    // Only one header line arrives: the second value is dropped, neither joined to the first nor
    // sent separately.
    ASSERT_EQ(seen.Headers.count("X-Multi"), 1u);
    EXPECT_EQ(seen.Headers.find("X-Multi")->second, "first");
}

TEST_F(EngineHttpConnectionTest, ErrorStatusResolvesTheTask)
{
    auto response = Send(Request(HttpMethod::Get(), "/missing"));
    ASSERT_NE(response, nullptr);
    // A 404 is still an answer, so the task resolves and the caller has to look at the status to
    // notice the failure.
    EXPECT_EQ(response->StatusCode(), 404);
    EXPECT_FALSE(response->IsSuccessStatusCode());
    EXPECT_EQ(BodyText(response), "nothing here");
}

TEST_F(EngineHttpConnectionTest, RefusedConnectionResolvesWithCodeZero)
{
    TestCommon::RefusingPort refusing;
    auto response = Send(std::make_shared<HttpRequestMessage>(HttpMethod::Get(), refusing.Url("/hello")));
    ASSERT_NE(response, nullptr);
    // Code 0 means that no HTTP answer was received; the task still resolves, so callers need no
    // separate path for transport errors.
    EXPECT_EQ(response->StatusCode(), 0);
    EXPECT_EQ(response->Content(), nullptr);
}

TEST_F(EngineHttpConnectionTest, ServerSlowerThanTheTimeoutResolvesWithCodeZero)
{
    // The timeout lies well below the five seconds for which /slow can hold its answer, so the
    // connection gives up first.
    EngineHttpConnection timed(web, HttpSettings(Utils::TimeSpan::FromSeconds(1.9)));
    auto task = timed.RegisterRequest(Request(HttpMethod::Get(), "/slow"));
    ASSERT_TRUE(PumpUntil(web, [&] { return task->Status() != QuillTaskStatus::Pending; }));
    ASSERT_EQ(task->Status(), QuillTaskStatus::Resolved);
    EXPECT_EQ(task->Result()->StatusCode(), 0);
    EXPECT_EQ(task->Result()->Content(), nullptr);
}

TEST_F(EngineHttpConnectionTest, BodyCutOffMidwayGivesNoBody)
{
    auto response = Send(Request(HttpMethod::Get(), "/cut"));
    ASSERT_NE(response, nullptr);
    // The server had begun a normal answer, but a body that ends early turns the whole response
    // into a failure: code 0, a reason, and none of the 10 bytes received.
    EXPECT_EQ(response->StatusCode(), 0);
    EXPECT_FALSE(response->IsSuccessStatusCode());
    EXPECT_FALSE(response->ReasonPhrase().empty());
    EXPECT_EQ(response->Content(), nullptr);
}

TEST_F(EngineHttpConnectionTest, AnswerOverTheLimitFailsWithTheReason)
{
    HttpSettings settings;
    // The body of /big is over five million bytes, far above this limit. The request must fail
    // with a reason that names the limit, not deliver a shortened body.
    settings.MaxResponseContentBufferSize = 1000;
    EngineHttpConnection limited(web, settings);
    auto task = limited.RegisterRequest(Request(HttpMethod::Get(), "/big"));
    ASSERT_TRUE(PumpUntil(web, [&] { return task->Status() != QuillTaskStatus::Pending; }));
    ASSERT_EQ(task->Status(), QuillTaskStatus::Resolved);

    const auto& response = task->Result();
    EXPECT_EQ(response->StatusCode(), 0);
    EXPECT_FALSE(response->IsSuccessStatusCode());
    EXPECT_NE(response->ReasonPhrase().find("limit of 1000 bytes"), std::string::npos) << response->ReasonPhrase();
    EXPECT_EQ(response->Content(), nullptr);
    EXPECT_NE(HttpUtils::HttpErrorMessage(*response).value_or("").find("limit of 1000 bytes"), std::string::npos);
}

TEST_F(EngineHttpConnectionTest, PostRedirectedAsAGetFailsInsteadOfCountingAsDelivered)
{
    auto request = Request(HttpMethod::Post(), "/moved");
    request->Content(std::make_shared<StringContent>("event"));
    auto response = Send(request);
    ASSERT_NE(response, nullptr);
    EXPECT_FALSE(response->IsSuccessStatusCode());
    EXPECT_NE(response->ReasonPhrase().find("Redirect (302)"), std::string::npos) << response->ReasonPhrase();
    // Only the POST reached the server, so the redirect to /hello was not followed.
    EXPECT_EQ(server.RequestCount(), 1u);
}

TEST_F(EngineHttpConnectionTest, LargeBodyArrivesWhole)
{
    auto response = Send(Request(HttpMethod::Get(), "/big"));
    ASSERT_NE(response, nullptr);
    const auto& bytes = response->Content()->ReadAsByteArray();
    ASSERT_EQ(bytes.size(), 5u * 1024 * 1024);
    EXPECT_EQ(bytes.front(), '<');
    EXPECT_EQ(bytes.back(), '>');
}

TEST_F(EngineHttpConnectionTest, TokenCancelledBeforehandRejectsWithoutSending)
{
    CancellationTokenSource source;
    source.Cancel();
    auto task = connection.RegisterRequest(Request(HttpMethod::Get(), "/hello"), source.Token());

    // The task is already rejected when RegisterRequest() returns, without any pumping, and the
    // facility has nothing in flight.
    EXPECT_EQ(task->Status(), QuillTaskStatus::Rejected);
    auto reason = std::dynamic_pointer_cast<const QuillTasks::TaskRejectedException>(Reason(task));
    ASSERT_NE(reason, nullptr);
    // A token cancelled beforehand gives the generic rejection, whereas cancelling in flight gives
    // a TaskCanceledException, as the next test shows.
    EXPECT_EQ(reason->Message(), "Task rejected without reason submission");
    EXPECT_EQ(connection.ExecutingRequestCount(), 0u);
    EXPECT_EQ(web.InFlightCount(), 0u);
}

TEST_F(EngineHttpConnectionTest, TokenCancelledInFlightRejectsAndTheLateCompletionChangesNothing)
{
    CancellationTokenSource source;
    auto task = connection.RegisterRequest(Request(HttpMethod::Get(), "/slow"), source.Token());
    // Waiting for the handler to be entered makes sure the request is truly under way; otherwise
    // the cancellation could come before anything was sent.
    ASSERT_TRUE(PumpUntil(web, [&] { return slowEntered > 0; }));

    source.Cancel();
    // Cancel() rejects the task before it returns, so no poll is needed to see the result.
    EXPECT_EQ(task->Status(), QuillTaskStatus::Rejected);
    EXPECT_NE(std::dynamic_pointer_cast<const TaskCanceledException>(Reason(task)), nullptr);
    EXPECT_EQ(connection.ExecutingRequestCount(), 0u);

    // Lets the server answer after all and polls several times, giving a late completion the
    // chance to touch a task that is already settled.
    released = true;
    for (int i = 0; i < 5; ++i) {
        web.Poll();
    }
    EXPECT_EQ(task->Status(), QuillTaskStatus::Rejected);
    EXPECT_EQ(web.InFlightCount(), 0u);
}

TEST_F(EngineHttpConnectionTest, TokenCancelledAfterTheAnswerChangesNothing)
{
    CancellationTokenSource source;
    auto task = connection.RegisterRequest(Request(HttpMethod::Get(), "/hello"), source.Token());
    ASSERT_TRUE(PumpUntil(web, [&] { return task->Status() != QuillTaskStatus::Pending; }));
    // The task was resolved before this, and a settled task keeps its state and its result.
    source.Cancel();
    EXPECT_EQ(task->Status(), QuillTaskStatus::Resolved);
    EXPECT_EQ(BodyText(task->Result()), "hello");
}

TEST_F(EngineHttpConnectionTest, CancelAllRequestsRejectsEveryRequestInFlight)
{
    // With no request in flight this does nothing, and the connection remains usable for the two
    // requests that follow.
    connection.CancelAllRequests();
    auto first = connection.RegisterRequest(Request(HttpMethod::Get(), "/slow"));
    auto second = connection.RegisterRequest(Request(HttpMethod::Get(), "/slow"));
    EXPECT_EQ(connection.ExecutingRequestCount(), 2u);

    connection.CancelAllRequests();
    for (const auto& task : {first, second}) {
        EXPECT_EQ(task->Status(), QuillTaskStatus::Rejected);
        EXPECT_NE(std::dynamic_pointer_cast<const TaskCanceledException>(Reason(task)), nullptr);
    }
    EXPECT_EQ(connection.ExecutingRequestCount(), 0u);
    EXPECT_EQ(web.InFlightCount(), 0u);
}

TEST_F(EngineHttpConnectionTest, DroppingTheConnectionCancelsWhatItCarries)
{
    auto own = std::make_unique<EngineHttpConnection>(web);
    auto task = own->RegisterRequest(Request(HttpMethod::Get(), "/slow"));
    // Destroying the connection rejects its pending task at once.
    own.reset();
    EXPECT_EQ(task->Status(), QuillTaskStatus::Rejected);
    // A further poll must not deliver anything to the connection that no longer exists.
    web.Poll();
}

TEST_F(EngineHttpConnectionTest, HandlerErrorLeavesThroughTheCompletionNotification)
{
    auto task = connection.RegisterRequest(Request(HttpMethod::Get(), "/hello"));
    // The handler runs while the task is being resolved inside the pump, so its exception comes
    // out of PumpUntil().
    task->Done([] { throw std::runtime_error("handler failed"); });
    EXPECT_THROW(PumpUntil(web, [&] { return task->Status() != QuillTaskStatus::Pending; }), std::runtime_error);
    EXPECT_EQ(task->Status(), QuillTaskStatus::Resolved);
    // By the time the handler throws, the task is already resolved and its request is no longer
    // counted, so the error leaves no stale entry behind.
    EXPECT_EQ(connection.ExecutingRequestCount(), 0u);
}

TEST_F(EngineHttpConnectionTest, BadRequestsAreRefusedUpFront)
{
    try {
        connection.RegisterRequest(nullptr);
        FAIL() << "expected an error";
    } catch (const ArgumentNullException& error) {
        EXPECT_EQ(error.ParamName(), "request");
    }
    // A default-constructed message has not been given an address, so it is refused before a task
    // exists.
    EXPECT_THROW(connection.RegisterRequest(std::make_shared<HttpRequestMessage>()), InvalidOperationException);

    auto injected = Request(HttpMethod::Get(), "/hello");
    // The line break inside the value would start a second header on the wire.
    // TryAddWithoutValidation() lets it through, so RegisterRequest() has to refuse it.
    injected->Headers().TryAddWithoutValidation("X-Bad", "a\r\nInjected: 1");
    EXPECT_THROW(connection.RegisterRequest(injected), ArgumentException);
    EXPECT_EQ(connection.ExecutingRequestCount(), 0u);
}

TEST_F(EngineHttpConnectionTest, DefaultConstructedConnectionUsesTheRuntimeFacility)
{
    // With no runtime set up there is no facility to fall back on, so the request fails with a
    // logic_error instead of staying pending.
    EXPECT_THROW(EngineHttpConnection().RegisterRequest(Request(HttpMethod::Get(), "/hello")), std::logic_error);

    Engine::Runtime runtime;
    auto facility = std::make_shared<Engine::Web::WebRequestSystem>();
    runtime.AddSystem(facility);
    // Built without a facility, it takes the one added to the runtime above. The runtime's frames
    // then drive the request in place of direct calls to Poll().
    EngineHttpConnection viaRuntime;
    auto task = viaRuntime.RegisterRequest(Request(HttpMethod::Get(), "/hello"));
    for (int frame = 0; frame < 500 && task->Status() == QuillTaskStatus::Pending; ++frame) {
        runtime.Step(1.0 / 60.0);
        // Each frame waits up to 20 ms for network activity, which bounds this wait to about ten
        // seconds over 500 frames and avoids spinning.
        facility->WaitForActivity(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(task->Status(), QuillTaskStatus::Resolved);
    EXPECT_EQ(BodyText(task->Result()), "hello");
}

} // namespace
