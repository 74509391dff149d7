/*
 * Sends requests through a WebRequestSystem to a loopback HTTP server and checks when they end and
 * when their completion handlers run. Two states are kept apart: the request can be done at once,
 * as after Abort, while its operation turns done and calls its handlers in a later Poll. PumpUntil
 * or a direct Poll drives the facility, and the /hang route keeps a request in flight for as long
 * as a test needs one. The later tests cover shutdown, destruction, and polling by the engine
 * runtime.
 */
#include "engine/web/WebRequestSystem.hpp"

#include "common/http/LoopbackServer.hpp"
#include "common/http/WebPump.hpp"
#include "engine/runtime/Runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

using Engine::Web::NetworkReachability;
using Engine::Web::WebRequest;
using Engine::Web::WebRequestResult;
using Engine::Web::WebRequestSystem;
using TestCommon::LoopbackServer;
using TestCommon::PumpUntil;

class WebRequestSystemTest : public ::testing::Test {
protected:
    WebRequestSystemTest()
    {
        server.Routes().Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello", "text/plain");
        });
        // Holds its answer until the test ends (or ten seconds pass), standing for a server that hangs.
        server.Routes().Get("/hang", [this](const httplib::Request&, httplib::Response& res) {
            for (int i = 0; i < 1000 && !released; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            res.set_content("late", "text/plain");
        });
        server.Start();
    }

    // Runs before the members are destroyed, so a handler sleeping in /hang leaves its loop at its
    // next 10 ms check instead of using up its ten seconds.
    ~WebRequestSystemTest() override { released = true; }

    // Written by the test thread and read by the server's handler threads, hence atomic. Members
    // are destroyed in reverse order, so web goes first, then server, and this flag outlives the
    // handlers that read it.
    std::atomic<bool> released{false};
    LoopbackServer server;
    WebRequestSystem web;
};

TEST_F(WebRequestSystemTest, CompletionRunsInsidePollNeverInsideSend)
{
    auto request = web.Get(server.Url("/hello"));
    int completions = 0;
    auto operation = request->SendWebRequest();
    // Registering after the send is early enough, because completions wait for a poll.
    operation->OnCompleted([&](Engine::AsyncOperation&) { ++completions; });
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(web.InFlightCount(), 1u);

    ASSERT_TRUE(PumpUntil(web, [&] { return completions > 0; }));
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(web.InFlightCount(), 0u);
    EXPECT_EQ(operation->Request(), request);
}

TEST_F(WebRequestSystemTest, FacilityKeepsARequestAliveWhileInFlight)
{
    // The pointer returned by Get dies at the end of this statement, so from here the test holds
    // the operation alone and the facility has to keep the request alive.
    std::shared_ptr<Engine::Web::WebRequestAsyncOperation> operation = web.Get(server.Url("/hello"))->SendWebRequest();
    std::string body;
    operation->OnCompleted([&](Engine::AsyncOperation& done) {
        // The handler is the last place where the body can be read here: the request still exists
        // while it runs, but Request() returns null once the poll is over.
        body = static_cast<Engine::Web::WebRequestAsyncOperation&>(done).Request()->DownloadHandler()->Text();
    });

    ASSERT_TRUE(PumpUntil(web, [&] { return operation->IsDone(); }));
    EXPECT_EQ(body, "hello");
    EXPECT_EQ(operation->Request(), nullptr);
}

TEST_F(WebRequestSystemTest, AbortEndsTheRequestAtOnceAndCompletesInTheNextPoll)
{
    auto request = web.Get(server.Url("/hang"));
    auto operation = request->SendWebRequest();
    web.Poll();
    request->Abort();

    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(request->Error(), "Request aborted");
    EXPECT_TRUE(request->IsNetworkError());
    EXPECT_FALSE(request->DownloadHandler()->IsDone());
    // Abort settles the request and takes it out of the in-flight count, but the operation stays
    // open so that handlers run in Poll and not inside the caller's Abort.
    EXPECT_FALSE(operation->IsDone());
    EXPECT_EQ(web.InFlightCount(), 0u);

    web.Poll();
    EXPECT_TRUE(operation->IsDone());
    // Aborting a request that has already ended must leave its result and error text as they were.
    request->Abort();
    EXPECT_EQ(request->Error(), "Request aborted");
}

TEST_F(WebRequestSystemTest, AbortBeforeSendingDoesNothing)
{
    auto request = web.Get(server.Url("/hello"));
    // There is nothing to cancel yet, so the request must stay unsent and usable, which the
    // successful send below proves.
    request->Abort();
    EXPECT_FALSE(request->IsDone());
    auto operation = request->SendWebRequest();
    ASSERT_TRUE(PumpUntil(web, [&] { return operation->IsDone(); }));
    EXPECT_EQ(request->Result(), WebRequestResult::Success);
}

TEST_F(WebRequestSystemTest, ThrowingHandlerLeavesLaterCompletionsForTheNextPoll)
{
    auto first = web.Get(server.Url("/hang"));
    auto second = web.Get(server.Url("/hang"));
    auto firstOperation = first->SendWebRequest();
    auto secondOperation = second->SendWebRequest();
    bool secondRan = false;
    firstOperation->OnCompleted([](Engine::AsyncOperation&) { throw std::runtime_error("handler failed"); });
    secondOperation->OnCompleted([&](Engine::AsyncOperation&) { secondRan = true; });
    // First is both sent and aborted ahead of second, so its throwing handler comes up first. The
    // exception leaves Poll with second's completion still pending, and the next Poll must deliver
    // it.
    first->Abort();
    second->Abort();

    EXPECT_THROW(web.Poll(), std::runtime_error);
    EXPECT_FALSE(secondRan);
    web.Poll();
    EXPECT_TRUE(secondRan);
}

TEST_F(WebRequestSystemTest, PollFromInsideAHandlerDoesNotNest)
{
    auto first = web.Get(server.Url("/hang"));
    auto second = web.Get(server.Url("/hang"));
    auto firstOperation = first->SendWebRequest();
    auto secondOperation = second->SendWebRequest();
    bool secondRanInsideFirst = false;
    firstOperation->OnCompleted([&](Engine::AsyncOperation&) {
        web.Poll();
        // Sampled inside the handler, since second is done after the outer Poll in either case.
        // False here shows that the inner Poll returned without running the completion.
        secondRanInsideFirst = secondOperation->IsDone();
    });
    first->Abort();
    second->Abort();

    web.Poll();
    EXPECT_FALSE(secondRanInsideFirst);
    EXPECT_TRUE(secondOperation->IsDone());
}

TEST_F(WebRequestSystemTest, ShutdownLetsRequestsInFlightFinishAndServesTheirFollowUps)
{
    std::shared_ptr<WebRequest> followUp;
    auto operation = web.Get(server.Url("/hello"))->SendWebRequest();
    operation->OnCompleted([&](Engine::AsyncOperation&) {
        followUp = web.Get(server.Url("/hello"));
        followUp->SendWebRequest();
    });

    // No Poll is called in this test: Shutdown itself has to deliver the first completion, accept
    // the request sent from that handler and finish it too. The server therefore counts two
    // requests.
    web.Shutdown();

    EXPECT_TRUE(web.IsShutDown());
    EXPECT_TRUE(operation->IsDone());
    ASSERT_NE(followUp, nullptr);
    EXPECT_EQ(followUp->Result(), WebRequestResult::Success);
    EXPECT_TRUE(followUp->Operation()->IsDone());
    EXPECT_EQ(server.RequestCount(), 2u);
}

TEST_F(WebRequestSystemTest, ShutdownDropsWhatDoesNotFinishWithinTheGrace)
{
    auto hanging = web.Get(server.Url("/hang"));
    auto operation = hanging->SendWebRequest();

    web.Shutdown(std::chrono::milliseconds(100));

    EXPECT_TRUE(hanging->IsDone());
    EXPECT_TRUE(hanging->IsNetworkError());
    // A request dropped by shutdown ends with a network error, but its operation never completes.
    EXPECT_FALSE(operation->IsDone());
    EXPECT_EQ(web.InFlightCount(), 0u);

    // A request sent after shutdown fails on its own with a fixed error, and even another Poll
    // doesn't complete its operation.
    auto late = web.Get(server.Url("/hello"));
    auto lateOperation = late->SendWebRequest();
    web.Poll();
    EXPECT_TRUE(late->IsDone());
    EXPECT_EQ(late->Error(), "Web request facility is shut down");
    EXPECT_FALSE(lateOperation->IsDone());
}

TEST_F(WebRequestSystemTest, ShutdownNeverWaitsLongerThanTheCap)
{
    auto hanging = web.Get(server.Url("/hang"));
    hanging->SendWebRequest();

    const auto started = std::chrono::steady_clock::now();
    // An hour is far more than the facility grants, so the wait has to be cut to MaxShutdownGrace.
    // The two extra seconds below are slack for a slow machine.
    web.Shutdown(std::chrono::hours(1));
    const auto waited = std::chrono::steady_clock::now() - started;

    EXPECT_TRUE(hanging->IsDone());
    EXPECT_LT(waited, WebRequestSystem::MaxShutdownGrace + std::chrono::seconds(2));
}

TEST_F(WebRequestSystemTest, DestroyingTheFacilityEndsRequestsInFlight)
{
    auto system = std::make_unique<WebRequestSystem>();
    auto request = system->Get(server.Url("/hang"));
    auto operation = request->SendWebRequest();
    system->Poll();
    system.reset();

    EXPECT_TRUE(request->IsDone());
    EXPECT_TRUE(request->IsNetworkError());
    EXPECT_FALSE(operation->IsDone());
    // The request outlives its facility, so this call must not reach into the destroyed object.
    // Returning normally is the whole check.
    request->Abort();
}

TEST_F(WebRequestSystemTest, RuntimeFramesPollItAndTheRuntimeShutdownFinishesIt)
{
    auto facility = std::make_shared<WebRequestSystem>();
    {
        Engine::Runtime runtime;
        runtime.AddSystem(facility);
        EXPECT_EQ(&WebRequestSystem::FromRuntime(), facility.get());

        auto operation = facility->Get(server.Url("/hello"))->SendWebRequest();
        // At most 500 frames with waits of up to 20 ms bound the loop at roughly ten seconds. Step
        // does the polling, and WaitForActivity keeps the loop from spinning.
        for (int frame = 0; frame < 500 && !operation->IsDone(); ++frame) {
            runtime.Step(1.0 / 60.0);
            facility->WaitForActivity(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(operation->IsDone());

        // No frame is stepped after this send, so only the runtime's shutdown can finish it.
        auto last = facility->Get(server.Url("/hello"))->SendWebRequest();
        runtime.Shutdown();
        EXPECT_TRUE(last->IsDone());
        EXPECT_TRUE(facility->IsShutDown());
    }
    // The facility is still held by the test, but the lookup goes through the runtime, which ended
    // with the scope above.
    EXPECT_THROW(WebRequestSystem::FromRuntime(), std::logic_error);
}

TEST_F(WebRequestSystemTest, HandlerMayDropTheFacilityDuringPoll)
{
    auto system = std::make_unique<WebRequestSystem>();
    auto first = system->Get(server.Url("/hang"));
    auto second = system->Get(server.Url("/hang"));
    auto firstOperation = first->SendWebRequest();
    auto secondOperation = second->SendWebRequest();
    // Destroys the facility while its own Poll is still on the stack, so Poll must not touch its
    // members after a handler returns. What becomes of second is left open.
    firstOperation->OnCompleted([&](Engine::AsyncOperation&) { system.reset(); });
    first->Abort();
    second->Abort();

    system->Poll();
    EXPECT_EQ(system, nullptr);
    EXPECT_TRUE(firstOperation->IsDone());
}

TEST_F(WebRequestSystemTest, ReachabilityCanBeOverridden)
{
    web.OverrideReachability(NetworkReachability::NotReachable);
    EXPECT_EQ(web.InternetReachability(), NetworkReachability::NotReachable);
    web.OverrideReachability(NetworkReachability::ReachableViaCarrierDataNetwork);
    EXPECT_EQ(web.InternetReachability(), NetworkReachability::ReachableViaCarrierDataNetwork);
    // An empty optional lifts the override. The expected value is detected afresh because it
    // depends on the machine running the test.
    web.OverrideReachability(std::nullopt);
    EXPECT_EQ(web.InternetReachability(), Engine::Web::DetectNetworkReachability());
}

} // namespace
