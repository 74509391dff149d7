/*
 * Checks that at most a set number of requests run on a wrapped connection while the rest wait in
 * a queue. Most tests use a connection whose tasks settle on command: finishing one frees its
 * slot, and the limiter starts the next waiting request within that same call, so the effects can
 * be checked straight away. Together they follow a slot through success, failure, cancellation and
 * refusal, since a slot that is not given back would stall the queue. The last test repeats the
 * idea with real HTTP requests to a local server.
 */
#include "core/network/RequestCountLimiter.hpp"

#include "common/http/LoopbackServer.hpp"
#include "common/http/WebPump.hpp"
#include "core/network/EngineHttpConnection.hpp"
#include "engine/web/WebRequestSystem.hpp"

#include "core/errors/AggregateException.hpp"
#include "core/errors/SystemExceptions.hpp"
#include "core/tasks/CancellationTokenSource.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Quillhaven::QuillCore;
using Network::RequestCountLimiter;
using QuillTasks::CancellationTokenSource;
using QuillTasks::QuillTaskCompletionSource;
using QuillTasks::QuillTaskStatus;

/// A connection whose requests finish when the test says so.
class ManualConnection : public Network::IRequestResponseManager<std::string, int> {
public:
    QuillTasks::QuillTaskPtr<int> RegisterRequest(const std::string& request, QuillTasks::CancellationToken) override
    {
        // Stands for a connection that throws instead of returning a task. It does so before
        // recording the name, so a refused request does not show up in the started list.
        if (request == "refused") {
            Raise(ArgumentException("refused request", "request"));
        }
        started.push_back(request);
        // The source is created on first use and found by name, so within a test each request
        // needs its own name; a repeated one would get the earlier task back.
        return sources[request].ResultTask();
    }
    void CancelAllRequests() override
    {
        ++cancelAllCalls;
        for (auto& [name, source] : sources) {
            // Tasks that have already settled are skipped, so just the ones still running are
            // cancelled.
            if (source.ResultTask()->Status() == QuillTaskStatus::Pending) {
                source.CancelTask();
            }
        }
    }

    // Fails with std::out_of_range if the request has not been started, so a test cannot finish
    // something that is still queued.
    void Finish(const std::string& request, int value) { sources.at(request).SetValue(value); }
    void Fail(const std::string& request) { sources.at(request).SetError(std::make_shared<IOException>("lost")); }

    std::vector<std::string> started;
    // A map keeps its elements in place when others are added. That matters because finishing b
    // can make the limiter start c, which adds a new source while b's own is still setting its
    // value.
    std::map<std::string, QuillTaskCompletionSource<int>> sources;
    int cancelAllCalls = 0;
};

class RequestCountLimiterTest : public ::testing::Test {
protected:
    std::shared_ptr<ManualConnection> connection = std::make_shared<ManualConnection>();
};

// With a limit of two, a and b start and c waits. Finishing b, which is not the oldest, is enough
// to start c.
TEST_F(RequestCountLimiterTest, QueuedRequestStartsWhenARunningOneFinishes)
{
    RequestCountLimiter<std::string, int> limiter(connection, 2);
    auto a = limiter.RegisterRequest("a");
    auto b = limiter.RegisterRequest("b");
    auto c = limiter.RegisterRequest("c");
    EXPECT_EQ(connection->started, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(limiter.PendingRequestCount(), 1u);

    connection->Finish("b", 2);
    EXPECT_EQ(connection->started, (std::vector<std::string>{"a", "b", "c"}));
    // The task was handed out while c was queued; being started does not settle it, and it takes
    // its value once the connection's task is finished.
    EXPECT_EQ(c->Status(), QuillTaskStatus::Pending);
    connection->Finish("c", 3);
    ASSERT_EQ(c->Status(), QuillTaskStatus::Resolved);
    EXPECT_EQ(c->Result(), 3);
    EXPECT_EQ(b->Result(), 2);
}

TEST_F(RequestCountLimiterTest, LimitOneStartsInRegistrationOrderAndKeepsItsCount)
{
    RequestCountLimiter<std::string, int> limiter(connection, 1);
    auto a = limiter.RegisterRequest("a");
    auto b = limiter.RegisterRequest("b");
    auto c = limiter.RegisterRequest("c");
    connection->Finish("a", 1);
    connection->Finish("b", 2);
    connection->Finish("c", 3);
    EXPECT_EQ(connection->started, (std::vector<std::string>{"a", "b", "c"}));
    // Three starts and three finishes must balance to zero. A count left too high would block
    // later requests, and one too low would let too many through.
    EXPECT_EQ(limiter.CurrentRunningRequests(), 0);

    // After the queue drained the limit still holds: one runs, the next waits.
    limiter.RegisterRequest("d");
    auto e = limiter.RegisterRequest("e");
    EXPECT_EQ(connection->started.back(), "d");
    EXPECT_EQ(limiter.PendingRequestCount(), 1u);
    EXPECT_EQ(limiter.CurrentRunningRequests(), 1);
}

TEST_F(RequestCountLimiterTest, RunningTaskIsTheDecoratedOne)
{
    RequestCountLimiter<std::string, int> limiter(connection, 1);
    auto a = limiter.RegisterRequest("a");
    // Compares the task pointers: a request that starts at once gets the connection's own task,
    // with no wrapper in between.
    EXPECT_EQ(a, connection->sources["a"].ResultTask());
}

// Taking b out of the queue must not disturb its neighbours: c is still waiting, and it is c that
// starts when a finishes.
TEST_F(RequestCountLimiterTest, CancellingAPendingRequestRemovesIt)
{
    RequestCountLimiter<std::string, int> limiter(connection, 1);
    CancellationTokenSource token;
    limiter.RegisterRequest("a");
    auto b = limiter.RegisterRequest("b", token.Token());
    auto c = limiter.RegisterRequest("c");

    token.Cancel();
    EXPECT_EQ(b->Status(), QuillTaskStatus::Rejected);
    EXPECT_NE(std::dynamic_pointer_cast<const TaskCanceledException>(b->Error()->InnerException()), nullptr);
    // The one left is c; a is running and so is not counted as pending.
    EXPECT_EQ(limiter.PendingRequestCount(), 1u);

    connection->Finish("a", 1);
    EXPECT_EQ(connection->started, (std::vector<std::string>{"a", "c"}));
}

// Once b has left the queue, the limiter no longer rejects it by itself. The fake ignores the
// token, so b stays pending and can still finish normally.
TEST_F(RequestCountLimiterTest, CancellingAfterTheStartIsLeftToTheConnection)
{
    RequestCountLimiter<std::string, int> limiter(connection, 1);
    CancellationTokenSource token;
    limiter.RegisterRequest("a");
    auto b = limiter.RegisterRequest("b", token.Token());
    connection->Finish("a", 1);
    ASSERT_EQ(connection->started.back(), "b");

    token.Cancel();
    EXPECT_EQ(b->Status(), QuillTaskStatus::Pending);
    connection->Finish("b", 2);
    EXPECT_EQ(b->Result(), 2);
}

TEST_F(RequestCountLimiterTest, CancelledTokenIsRefusedAtOnce)
{
    RequestCountLimiter<std::string, int> limiter(connection, 1);
    CancellationTokenSource token;
    token.Cancel();
    // A slot is free here, yet the request is rejected and the connection does not see it.
    auto a = limiter.RegisterRequest("a", token.Token());
    EXPECT_EQ(a->Status(), QuillTaskStatus::Rejected);
    EXPECT_TRUE(connection->started.empty());
}

TEST_F(RequestCountLimiterTest, FailedQueuedRequestCarriesTheDecoratedError)
{
    RequestCountLimiter<std::string, int> limiter(connection, 1);
    limiter.RegisterRequest("a");
    auto b = limiter.RegisterRequest("b");
    connection->Finish("a", 1);
    connection->Fail("b");

    ASSERT_EQ(b->Status(), QuillTaskStatus::Rejected);
    // For a queued request the connection's whole error is nested in the task's error, so the
    // original IOException sits two levels down.
    auto decorated = std::dynamic_pointer_cast<const AggregateException>(b->Error()->InnerException());
    ASSERT_NE(decorated, nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<const IOException>(decorated->InnerException()), nullptr);
    // A failed request gives its slot back just as a successful one does.
    EXPECT_EQ(limiter.CurrentRunningRequests(), 0);
}

// The order matters. Were the connection cancelled first, the end of a would free the slot and b
// would be started in the middle of the cancellation; the started list holding just a shows that
// this does not happen.
TEST_F(RequestCountLimiterTest, CancelAllRejectsPendingThenCancelsTheConnection)
{
    RequestCountLimiter<std::string, int> limiter(connection, 1);
    auto a = limiter.RegisterRequest("a");
    auto b = limiter.RegisterRequest("b");
    auto c = limiter.RegisterRequest("c");

    limiter.CancelAllRequests();
    for (const auto& task : {a, b, c}) {
        EXPECT_EQ(task->Status(), QuillTaskStatus::Rejected);
    }
    EXPECT_EQ(connection->cancelAllCalls, 1);
    EXPECT_EQ(connection->started, std::vector<std::string>{"a"});
    EXPECT_EQ(limiter.PendingRequestCount(), 0u);
    EXPECT_EQ(limiter.CurrentRunningRequests(), 0);
}

TEST_F(RequestCountLimiterTest, RefusedRequestGivesItsSlotBack)
{
    RequestCountLimiter<std::string, int> limiter(connection, 1);
    // With a free slot the connection is called directly, so its exception reaches the caller, and
    // the slot taken for the call must be returned.
    EXPECT_THROW(limiter.RegisterRequest("refused"), ArgumentException);
    EXPECT_EQ(limiter.CurrentRunningRequests(), 0);

    limiter.RegisterRequest("a");
    // Queued this time, so there is no caller left to throw to when its turn comes: the refusal
    // rejects the task instead.
    auto refused = limiter.RegisterRequest("refused");
    auto b = limiter.RegisterRequest("b");
    // The one slot passes from a to the refused request and, as that fails at once, on to b, which
    // leaves one request running.
    connection->Finish("a", 1);
    EXPECT_EQ(refused->Status(), QuillTaskStatus::Rejected);
    EXPECT_EQ(connection->started.back(), "b");
    EXPECT_EQ(limiter.CurrentRunningRequests(), 1);
}

TEST_F(RequestCountLimiterTest, ArgumentsAreChecked)
{
    try {
        // Zero is the nearest value outside the allowed range; with it no request could ever
        // start.
        RequestCountLimiter<std::string, int> limiter(connection, 0);
        FAIL() << "expected an error";
    } catch (const ArgumentOutOfRangeException& error) {
        EXPECT_EQ(error.ParamName(), "maxParallelRequests");
        EXPECT_EQ(error.Message(), "Must be more then zero");
    }
    try {
        RequestCountLimiter<std::string, int> limiter(nullptr, 1);
        FAIL() << "expected an error";
    } catch (const ArgumentNullException& error) {
        EXPECT_EQ(error.ParamName(), "decoratedConnection");
    }
}

TEST_F(RequestCountLimiterTest, MissingRequestIsRefused)
{
    using Pointer = std::shared_ptr<std::string>;
    // Uses a pointer as the request type, because a std::string request has no null state to
    // check.
    class PointerConnection : public Network::IRequestResponseManager<Pointer, int> {
    public:
        QuillTasks::QuillTaskPtr<int> RegisterRequest(const Pointer&, QuillTasks::CancellationToken) override
        {
            // The task is already complete when returned, so the limiter has to release the slot
            // even though there is no later moment of finishing.
            return QuillTasks::QuillTasksUtilitys::GetCompletedTask(1);
        }
        void CancelAllRequests() override {}
    };
    RequestCountLimiter<Pointer, int> limiter(std::make_shared<PointerConnection>(), 1);
    try {
        limiter.RegisterRequest(nullptr);
        FAIL() << "expected an error";
    } catch (const ArgumentNullException& error) {
        EXPECT_EQ(error.ParamName(), "request");
    }
    EXPECT_EQ(limiter.RegisterRequest(std::make_shared<std::string>("x"))->Result(), 1);
    // Zero shows both that the null request took no slot and that the completed one returned its
    // own.
    EXPECT_EQ(limiter.CurrentRunningRequests(), 0);
}

TEST(RequestCountLimiterOverHttpTest, RequestsReachTheServerOneAtATimeInOrder)
{
    using namespace Quillhaven::QuillCore::HttpSystem;
    TestCommon::LoopbackServer server;
    // The server sends back the digits from the path, which ties each response to the request that
    // asked for it.
    server.Routes().Get(R"(/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.matches[1].str(), "text/plain");
    });
    server.Start();
    Engine::Web::WebRequestSystem web;
    auto connection = std::make_shared<EngineHttpConnection>(web);
    RequestCountLimiter<HttpRequestMessagePtr, HttpResponseMessagePtr> limiter(connection, 1);

    std::vector<HttpResponseTaskPtr> tasks;
    for (int i = 0; i < 4; ++i) {
        tasks.push_back(limiter.RegisterRequest(
            std::make_shared<HttpRequestMessage>(HttpMethod::Get(), server.Url("/" + std::to_string(i)))));
        // However many requests have been registered so far, the connection holds one, and the
        // others wait in the limiter.
        EXPECT_EQ(connection->ExecutingRequestCount(), 1u);
    }
    // Waiting for the last task is enough, because with a limit of one it cannot start until the
    // three before it have ended.
    ASSERT_TRUE(TestCommon::PumpUntil(web, [&] { return tasks.back()->Status() != QuillTaskStatus::Pending; }));

    const auto seen = server.Requests();
    // Stops the test on a wrong count, since the loop below indexes four entries.
    ASSERT_EQ(seen.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(seen[static_cast<std::size_t>(i)].Path, "/" + std::to_string(i));
        EXPECT_EQ(tasks[static_cast<std::size_t>(i)]->Result()->Content()->ReadAsString(), std::to_string(i));
    }
}

} // namespace
