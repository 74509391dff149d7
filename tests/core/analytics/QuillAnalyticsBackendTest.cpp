/*
 * Checks how the backend posts one event and how it reads the service's answer, using real HTTP to
 * a loopback server. Each route gives one fixed answer, and two helpers send the same sample event
 * over the two transports the backend accepts: a plain connection, and an HTTP manager driven by
 * clock ticks. The tests pump the shared web system until the task finishes, then look at its
 * status, its reason and the request the server saw. The transports differ on purpose in the
 * tests: the connection accepts 204 as delivered, while the HTTP manager accepts only 200.
 */
#include "core/analytics/QuillAnalyticsBackend.hpp"

#include "core/analytics/AnalyticsExceptions.hpp"
#include "core/analytics/QuillAnalyticsEvent.hpp"
#include "core/coroutines/ManualTimeProvider.hpp"
#include "core/flogs/FlogsExceptions.hpp"
#include "core/network/HttpManager.hpp"

#include "common/http/LoopbackServer.hpp"
#include "common/http/WebPump.hpp"
#include "core/analytics/AnalyticsTestSupport.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Quillhaven::QuillCore;
using namespace Quillhaven::QuillCore::AnalyticsSystem;
using AnalyticsTest::MessageOf;
using AnalyticsTest::Reason;
using QuillTasks::QuillTaskStatus;

// No manager completes the event here, so "type" is added by hand. The result is a known body of
// two parameters.
std::shared_ptr<QuillAnalyticsEvent> SampleEvent()
{
    auto event = std::make_shared<QuillAnalyticsEvent>("sample");
    event->AddEventParameter("type", std::string("sample"), "", false);
    event->AddEventParameter("n", 7, "/ui32", false);
    return event;
}

/// One route per answer the service might give.
class QuillAnalyticsBackendTest : public ::testing::Test {
protected:
    QuillAnalyticsBackendTest()
    {
        // The inner handler captures status and body by value, because it runs long after this
        // constructor has returned. An empty body sets no content at all.
        auto answer = [](int status, std::string body) {
            return [status, body](const httplib::Request&, httplib::Response& res) {
                res.status = status;
                if (!body.empty()) {
                    res.set_content(body, "text/plain; charset=utf-8");
                }
            };
        };
        server.Routes().Post("/ok/event", answer(200, ""));
        server.Routes().Post("/nocontent/event", answer(204, ""));
        server.Routes().Post("/fail/event", answer(500, "storage is full"));
        server.Routes().Post("/empty/event", answer(503, ""));
        // Needs its own handler, since the helper above always declares utf-8 and this answer must
        // name an unknown character set.
        server.Routes().Post("/charset/event", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("storage is full", "text/plain; charset=klingon");
        });
        server.Start();
    }

    // Returns a finished task, resolved or rejected. The backend is local, so pumping has to end
    // before this function returns. EXPECT is used because ASSERT cannot appear in a function that
    // returns a value.
    QuillTasks::QuillTaskPtr<> SendOverConnection(const std::string& path)
    {
        QuillAnalyticsBackend backend(server.Url(path), connection);
        auto task = backend.RegisterEvent(SampleEvent());
        EXPECT_TRUE(TestCommon::PumpUntil(web, [&] { return task->Status() != QuillTaskStatus::Pending; }));
        return task;
    }

    QuillTasks::QuillTaskPtr<> SendOverHttpManager(const std::string& path)
    {
        QuillAnalyticsBackend backend(server.Url(path), httpManager);
        auto task = backend.RegisterEvent(SampleEvent());
        // The second callback ticks the clock while pumping; the HTTP manager moves forward by
        // ticks, so web activity alone would not finish the task.
        EXPECT_TRUE(TestCommon::PumpUntil(
            web, [&] { return task->Status() != QuillTaskStatus::Pending; }, [&] { ticks->Tick(1.0f / 60); }));
        return task;
    }

    TestCommon::LoopbackServer server;
    // Declared before the connection and the HTTP manager, which refer to it without owning it, so
    // it is destroyed after the fixture has let go of both.
    Engine::Web::WebRequestSystem web;
    std::shared_ptr<HttpSystem::EngineHttpConnection> connection = std::make_shared<HttpSystem::EngineHttpConnection>(web);
    std::shared_ptr<CoroutineSystem::ManualTimeProvider> ticks = std::make_shared<CoroutineSystem::ManualTimeProvider>();
    // The lambda lets Init run before any test can use the manager. It reads `ticks` and `web`, so
    // both must be declared above it.
    std::shared_ptr<HttpSystem::HttpManager> httpManager = [this] {
        auto manager = std::make_shared<HttpSystem::HttpManager>(ticks, std::make_shared<HttpSystem::HttpTransportSettings>(), &web);
        manager->Init();
        return manager;
    }();
};

TEST_F(QuillAnalyticsBackendTest, ConstructorsRefuseMissingParts)
{
    EXPECT_EQ(MessageOf([&] { QuillAnalyticsBackend("", connection); }), "statsEndpointUrl can not be null or empty!");
    // The null pointers are typed to pick one constructor each. Both constructors say
    // "httpManager", even the one that takes a connection.
    EXPECT_EQ(MessageOf([&] { QuillAnalyticsBackend("http://x/event", std::shared_ptr<HttpSystem::IHttpConnection>()); }),
              "httpManager can not be null!");
    EXPECT_EQ(MessageOf([&] { QuillAnalyticsBackend("", httpManager); }), "statsEndpointUrl can not be null or empty!");
    EXPECT_EQ(MessageOf([&] { QuillAnalyticsBackend("http://x/event", std::shared_ptr<HttpSystem::IHttpManager>()); }),
              "httpManager can not be null!");
}

TEST_F(QuillAnalyticsBackendTest, PostsTheBodyWithTextPlainAndTheCharsetHeader)
{
    auto task = SendOverConnection("/ok/event");
    EXPECT_EQ(task->Status(), QuillTaskStatus::Resolved);
    auto request = server.LastRequest();
    EXPECT_EQ(request.Method, "POST");
    // The body is an array with one object. Key and postfix are joined, so "n" with "/ui32"
    // becomes "n/ui32", and the number is written without quotes.
    EXPECT_EQ(request.Body, R"([{"type":"sample","n/ui32":7}])");
    EXPECT_EQ(request.Headers.find("Content-Type")->second, "text/plain; charset=utf-8");
    // "charset" is a header of its own, in addition to the one inside Content-Type. The check
    // stops the test before a missing header would be dereferenced.
    ASSERT_NE(request.Headers.find("charset"), request.Headers.end());
    EXPECT_EQ(request.Headers.find("charset")->second, "utf-8");
}

TEST_F(QuillAnalyticsBackendTest, EveryTwoHundredStatusCountsAsDelivered)
{
    EXPECT_EQ(SendOverConnection("/nocontent/event")->Status(), QuillTaskStatus::Resolved);
}

TEST_F(QuillAnalyticsBackendTest, AnErrorStatusRejectsWithTheAnswersText)
{
    struct Case {
        std::string path;
        std::string message;
    };
    // The three cases are a 500 with text, a 503 without a body, and a path with no route, which
    // the server itself answers with an error status. With no text, the message ends right after
    // the colon and space.
    const Case cases[] = {
        {"/fail/event", "Got unexpected server responce: storage is full"},
        // An answer with an empty body still has a body: its text is empty.
        {"/empty/event", "Got unexpected server responce: "},
        {"/missing/event", "Got unexpected server responce: "},
    };
    for (const Case& c : cases) {
        auto task = SendOverConnection(c.path);
        ASSERT_EQ(task->Status(), QuillTaskStatus::Rejected) << c.path;
        auto reason = Reason(task);
        EXPECT_TRUE(std::dynamic_pointer_cast<const Flogs::UnexpectedServerResponceException>(reason)) << c.path;
        EXPECT_EQ(reason->Message(), c.message) << c.path;
    }
}

TEST_F(QuillAnalyticsBackendTest, AnErrorAnswerInACharsetNobodyReadsRejectsTheEvent)
{
    auto task = SendOverConnection("/charset/event");
    ASSERT_EQ(task->Status(), QuillTaskStatus::Rejected);
    // Reading the answer's text fails here, so the rejection carries the decoding error instead of
    // the usual "Got unexpected server responce" message.
    EXPECT_EQ(Reason(task)->Message(), "The character set provided in ContentType is invalid.");
}

TEST_F(QuillAnalyticsBackendTest, NoAnswerAtAllNamesTheStatusCode)
{
    // Nothing accepts the connection, so there is no answer and the status code is 0. The message
    // then names the code in place of the text, which also explains the double space after the
    // colon.
    TestCommon::RefusingPort refusing;
    QuillAnalyticsBackend backend(refusing.Url("/event"), connection);
    auto task = backend.RegisterEvent(SampleEvent());
    ASSERT_TRUE(TestCommon::PumpUntil(web, [&] { return task->Status() != QuillTaskStatus::Pending; }));
    ASSERT_EQ(task->Status(), QuillTaskStatus::Rejected);
    EXPECT_EQ(Reason(task)->Message(), "Got unexpected server responce:  respCode = 0");
}

TEST_F(QuillAnalyticsBackendTest, ABadEventIsARejectionNotARaise)
{
    QuillAnalyticsBackend backend(server.Url("/ok/event"), connection);
    // The task comes back already rejected, so no pumping is needed.
    auto missing = backend.RegisterEvent(nullptr);
    ASSERT_EQ(missing->Status(), QuillTaskStatus::Rejected);
    EXPECT_EQ(Reason(missing)->Message(), "iEvent can not be null!");

    auto duplicate = std::make_shared<QuillAnalyticsEvent>("d");
    // The bare keys "k/s" and "k" differ, so the event takes both. With postfixes joined, both
    // become "k/s", and the backend refuses the event for that clash.
    duplicate->AddEventParameter("k/s", std::string("a"), "", false);
    duplicate->AddEventParameter("k", std::string("b"), "/s", false);
    EXPECT_EQ(backend.RegisterEvent(duplicate)->Status(), QuillTaskStatus::Rejected);
    // Neither event led to a request: both were refused before anything was sent.
    EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(QuillAnalyticsBackendTest, OverTheFrameDrivenTransportOnly200Counts)
{
    EXPECT_EQ(SendOverHttpManager("/ok/event")->Status(), QuillTaskStatus::Resolved);
    EXPECT_EQ(server.LastRequest().Body, R"([{"type":"sample","n/ui32":7}])");
    EXPECT_EQ(server.LastRequest().Headers.find("charset")->second, "utf-8");

    // The same 204 route resolves over the plain connection. Here it is rejected, and with a
    // different exception type.
    auto noContent = SendOverHttpManager("/nocontent/event");
    ASSERT_EQ(noContent->Status(), QuillTaskStatus::Rejected);
    EXPECT_TRUE(std::dynamic_pointer_cast<const AnalyticsBackendNetworkException>(Reason(noContent)));
    EXPECT_EQ(Reason(noContent)->Message(), "Got some strange responce code = 204");

    auto failed = SendOverHttpManager("/fail/event");
    ASSERT_EQ(failed->Status(), QuillTaskStatus::Rejected);
    EXPECT_TRUE(std::dynamic_pointer_cast<const AnalyticsBackendNetworkException>(Reason(failed)));
    // Only the status code is looked for, so the rest of the message is free to change.
    EXPECT_NE(Reason(failed)->Message().find("500"), std::string::npos) << Reason(failed)->Message();
}

} // namespace
