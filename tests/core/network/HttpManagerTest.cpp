/*
 * Drives the HTTP manager against a loopback server with a hand-cranked clock. Two things have to
 * move for an answer to arrive: the web system must be polled so the transfer finishes, and the
 * time provider must tick so the manager notices and calls back. Tests that pump the web system
 * alone can therefore look at the state between those steps. The manager must be initialised
 * before it takes requests, and the settings object is shared with it, so tests adjust the
 * settings first. The cases cover queueing, address and body building, errors, shutdown and hook
 * order.
 */
#include "core/network/HttpManager.hpp"

#include "common/http/LoopbackServer.hpp"
#include "common/http/WebPump.hpp"
#include "core/coroutines/ManualTimeProvider.hpp"
#include "core/errors/SystemExceptions.hpp"
#include "engine/web/WebRequestSystem.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace Quillhaven::QuillCore;
using namespace Quillhaven::QuillCore::HttpSystem;
using CoroutineSystem::ManualTimeProvider;
using TestCommon::LoopbackServer;
using TestCommon::PumpUntil;

/// Records the hooks a subclass may override, in the order they run.
class HookedManager : public HttpManager {
public:
    using HttpManager::HttpManager;
    // Public so that a test can append its own callback marks to the same list and compare their
    // order with the hooks.
    std::vector<std::string> hooks;

protected:
    void OnRequestSent(const Engine::Web::WebRequest& request, const HttpRequestArgs&) override
    {
        hooks.push_back("sent " + request.Url());
    }
    void OnResponseReceived(const HttpResponseArgs& responseArgs, const HttpRequestArgs&) override
    {
        hooks.push_back("received " + responseArgs.Response->Url());
    }
};

class HttpManagerTest : public ::testing::Test {
protected:
    HttpManagerTest()
    {
        auto& routes = server.Routes();
        // Answers GET on any single path segment with its name, so "/first" gives "got first" and
        // a test can tell from the text which request was answered.
        routes.Get(R"(/(\w+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("got " + req.matches[1].str(), "text/plain");
        });
        // Echoes the body, which lets a test see in the answer what was posted.
        routes.Post("/form", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.body, "text/plain");
        });
        server.Start();
        settings->DefaultUri = server.Url("/fallback");
    }

    // Writes the limit into the shared settings, then builds and initialises the manager. Zero
    // means no limit: in the test with three requests they all finish before the first tick, so
    // none was waiting in a queue.
    std::shared_ptr<HookedManager> MakeManager(int concurency = 0)
    {
        settings->Concurency = concurency;
        auto manager = std::make_shared<HookedManager>(time, settings, &web);
        manager->Init();
        return manager;
    }

    HttpRequestArgs Get(std::string_view path)
    {
        HttpRequestArgs args;
        args.URI = server.Url(path);
        return args;
    }

    // Polls the web system and advances the clock by one sixtieth of a second as it goes. Use it
    // when a callback is awaited; PumpUntil without the tick completes transfers but leaves the
    // manager unaware of them.
    bool PumpFrames(const std::function<bool()>& done)
    {
        return PumpUntil(web, done, [this] { time->Tick(1.0f / 60.0f); });
    }

    LoopbackServer server;
    Engine::Web::WebRequestSystem web;
    std::shared_ptr<ManualTimeProvider> time = std::make_shared<ManualTimeProvider>();
    std::shared_ptr<HttpTransportSettings> settings = std::make_shared<HttpTransportSettings>();
    std::vector<std::string> answers;
    // Dereferences the text, so it relies on the manager filling it in. The failed request test
    // shows that it is present, though empty, even when nothing was received.
    HttpResponseCallback record = [this](const void*, const HttpResponseArgs& args) { answers.push_back(*args.Text); };
};

TEST_F(HttpManagerTest, LimitOneStartsTheNextRequestInTheFrameAfterTheFirstIsDone)
{
    auto manager = MakeManager(1);
    std::vector<std::string> started;
    HttpRequestCallback onStart = [&](const void*, const HttpArgs& args) { started.push_back(args.Request->Url()); };
    manager->Request(Get("/first"), record, onStart);
    manager->Request(Get("/second"), record, onStart);
    ASSERT_EQ(started.size(), 1u);

    // Only the web system moves here. The first transfer ends, yet the second request is not
    // started, because the manager frees the slot during its tick.
    ASSERT_TRUE(PumpUntil(web, [&] { return web.InFlightCount() == 0; }));
    EXPECT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(started.size(), 1u);

    // A single tick does both jobs: it reports the first answer and starts the second request.
    time->Tick(1.0f / 60.0f);
    EXPECT_EQ(answers, std::vector<std::string>{"got first"});
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[1], server.Url("/second"));

    ASSERT_TRUE(PumpFrames([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers[1], "got second");
}

// Answers that are ready in the same frame are reported from the newest request to the oldest, so
// a, b, c come back as c, b, a. Callers must not rely on start order.
TEST_F(HttpManagerTest, RequestsFinishedInOneFrameAreReportedLastStartedFirst)
{
    auto manager = MakeManager();
    manager->Request(Get("/a"), record, {});
    manager->Request(Get("/b"), record, {});
    manager->Request(Get("/c"), record, {});
    ASSERT_TRUE(PumpUntil(web, [&] { return web.InFlightCount() == 0; }));
    EXPECT_TRUE(answers.empty());

    time->Tick(1.0f / 60.0f);
    EXPECT_EQ(answers, (std::vector<std::string>{"got c", "got b", "got a"}));
}

struct UrlCase {
    const char* name;
    std::string path;
    StringMap args;
    // Path and query as the server received them, so the comparison covers what was actually sent.
    std::string expectedTarget;
};

class HttpManagerUrlTest : public HttpManagerTest, public ::testing::WithParamInterface<UrlCase> {};

TEST_P(HttpManagerUrlTest, GetWritesArgsIntoTheUrlUnescaped)
{
    auto manager = MakeManager();
    auto args = Get(GetParam().path);
    args.Args = GetParam().args;
    manager->Request(args, record, {});
    ASSERT_TRUE(PumpFrames([&] { return !answers.empty(); }));
    EXPECT_EQ(server.LastRequest().Target, GetParam().expectedTarget);
}

// The first pair is attached with '?', or with '&' if the address already has a query:
// "/plain?x=0" plus a=1 becomes "/plain?x=0&a=1".
INSTANTIATE_TEST_SUITE_P(Cases, HttpManagerUrlTest,
                         ::testing::Values(UrlCase{"NoArgs", "/plain", {}, "/plain"},
                                           UrlCase{"Fresh", "/plain", {{"a", "1"}, {"b", "2"}}, "/plain?a=1&b=2"},
                                           UrlCase{"ExistingQuery", "/plain?x=0", {{"a", "1"}}, "/plain?x=0&a=1"}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// With no data set, the arguments become the body and the address stays bare. The space in "a b"
// is written as '+'. The pairs keep the order in which they were listed: "name" comes before "n",
// which sorting by key would reverse.
TEST_F(HttpManagerTest, PostWithoutDataSendsTheArgsAsAForm)
{
    auto manager = MakeManager();
    HttpRequestArgs args;
    args.URI = server.Url("/form");
    args.Method = HttpRequestArgs::HttpMethod::Post;
    args.Args = {{"name", "a b"}, {"n", "1"}};
    manager->Request(args, record, {});
    ASSERT_TRUE(PumpFrames([&] { return !answers.empty(); }));

    const auto seen = server.LastRequest();
    EXPECT_EQ(seen.Target, "/form");
    EXPECT_EQ(seen.Body, "name=a+b&n=1");
    EXPECT_EQ(seen.Headers.find("Content-Type")->second, "application/x-www-form-urlencoded");
}

TEST_F(HttpManagerTest, PostWithDataSendsItRawAndTheArgsInTheUrl)
{
    auto manager = MakeManager();
    HttpRequestArgs args;
    args.URI = server.Url("/form");
    args.Method = HttpRequestArgs::HttpMethod::Post;
    args.Args = {{"v", "2"}};
    // Setting data changes the role of the arguments: the data is sent as it is and the arguments
    // move into the query, here "v=2".
    args.Data = "{\"x\":1}";
    args.Cookie = "session=abc";
    args.SetHeader("X-Project", "p");
    args.SetHeader("X-Drop", "d");
    args.RemoveHeader("X-Drop");
    manager->Request(args, record, {});
    ASSERT_TRUE(PumpFrames([&] { return !answers.empty(); }));

    const auto seen = server.LastRequest();
    EXPECT_EQ(seen.Target, "/form?v=2");
    EXPECT_EQ(seen.Body, "{\"x\":1}");
    // The form type is the default even for raw data. It is not derived from the body, so a caller
    // sending something else has to set ContentType, as the second request does.
    EXPECT_EQ(seen.Headers.find("Content-Type")->second, "application/x-www-form-urlencoded");
    EXPECT_EQ(seen.Headers.find("Cookie")->second, "session=abc");
    EXPECT_EQ(seen.Headers.find("X-Project")->second, "p");
    EXPECT_EQ(seen.Headers.count("X-Drop"), 0u);
    EXPECT_EQ(answers.front(), "{\"x\":1}");

    args.ContentType = "text/plain";
    manager->Request(args, record, {});
    ASSERT_TRUE(PumpFrames([&] { return answers.size() == 2; }));
    EXPECT_EQ(server.LastRequest().Headers.find("Content-Type")->second, "text/plain");
}

TEST_F(HttpManagerTest, MissingUriFallsBackToTheDefaultAddress)
{
    auto manager = MakeManager();
    manager->Request(HttpRequestArgs(), record, {});
    ASSERT_TRUE(PumpFrames([&] { return !answers.empty(); }));
    EXPECT_EQ(answers.front(), "got fallback");
}

TEST_F(HttpManagerTest, ErrorsOfSendingAreWrapped)
{
    // Without an address in the arguments and without a default, sending must fail.
    settings->DefaultUri.reset();
    auto manager = MakeManager();
    try {
        manager->Request(HttpRequestArgs());
        FAIL() << "expected an error";
    } catch (const Exception& error) {
        // The outer message names HttpManager although the object is a subclass, so the name does
        // not follow the dynamic type. The cause is kept as the inner exception, whose message
        // names the provider.
        EXPECT_EQ(error.Message(), "Manager Quillhaven.QuillCore.HttpSystem.HttpManager: Protocol throw exception in "
                                   "while SendRequest!");
        ASSERT_NE(error.InnerException(), nullptr);
        EXPECT_EQ(error.InnerException()->Message(),
                  "Quillhaven.QuillCore.HttpSystem.HttpTransportProvider: Request URI can't be null or empty!");
    }

    // Requests are refused both before Init and after Uninit.
    HttpManager uninitialised(time, settings, &web);
    EXPECT_THROW(uninitialised.Request(Get("/a")), Exception);
    manager->Uninit();
    EXPECT_THROW(manager->Request(Get("/a")), Exception);
}

// With a limit of one, the first request is running and the second is queued when Uninit is
// called. Both are dropped, and the manager also leaves the update event.
TEST_F(HttpManagerTest, UninitDropsRequestsWithoutCallingBack)
{
    auto manager = MakeManager(1);
    manager->Request(Get("/a"), record, {});
    manager->Request(Get("/b"), record, {});
    manager->Uninit();
    EXPECT_EQ(web.InFlightCount(), 0u);
    EXPECT_EQ(time->OnUpdate().Count(), 0u);
    // Several more polls and ticks give a late answer the chance to appear before the list is
    // checked.
    for (int i = 0; i < 5; ++i) {
        web.Poll();
        time->Tick(1.0f / 60.0f);
    }
    EXPECT_TRUE(answers.empty());
}

TEST_F(HttpManagerTest, DestroyedManagerLeavesTheTickWithoutUninit)
{
    auto manager = MakeManager();
    manager->Request(Get("/a"), record, {});
    EXPECT_EQ(time->OnUpdate().Count(), 1u);
    // Releases the last handle, so the destructor has to cancel the transfer and leave the update
    // event by itself. This also shows that the subscription does not keep the manager alive.
    manager.reset();
    EXPECT_EQ(time->OnUpdate().Count(), 0u);
    EXPECT_EQ(web.InFlightCount(), 0u);
    time->Tick(1.0f / 60.0f);
    EXPECT_TRUE(answers.empty());
}

TEST_F(HttpManagerTest, CallbackMayDropTheManagerWhileBeingPolled)
{
    auto manager = MakeManager();
    manager->Request(Get("/a"), record, {});
    // Being started last, this request is reported first, and its callback shuts the manager down
    // in the middle of the tick. The finished "/a" must then not be reported, so the loop over
    // requests has to cope with being emptied while it runs.
    manager->Request(Get("/b"), [&](const void*, const HttpResponseArgs&) { manager->Uninit(); }, {});
    ASSERT_TRUE(PumpUntil(web, [&] { return web.InFlightCount() == 0; }));
    time->Tick(1.0f / 60.0f);
    EXPECT_TRUE(answers.empty());
}

TEST_F(HttpManagerTest, CallbackErrorLeavesTheFrameWrapped)
{
    auto manager = MakeManager();
    manager->Request(Get("/a"), [](const void*, const HttpResponseArgs&) { throw std::runtime_error("boom"); }, {});
    ASSERT_TRUE(PumpUntil(web, [&] { return web.InFlightCount() == 0; }));
    try {
        // An exception from a callback travels out of Tick to whoever drives the frame, wrapped in
        // a message different from the one used for sending errors.
        time->Tick(1.0f / 60.0f);
        FAIL() << "expected an error";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), "Manager Quillhaven.QuillCore.HttpSystem.HttpManager: Protocol updating exception!");
        EXPECT_EQ(error.InnerException()->Message(), "boom");
    }
}

TEST_F(HttpManagerTest, FailedRequestReachesTheCallbackWithItsOutcome)
{
    auto manager = MakeManager();
    TestCommon::RefusingPort refusing;
    HttpRequestArgs args;
    args.URI = refusing.Url("/x");
    // Holding the shared pointer keeps the finished request readable after the callback has
    // returned.
    std::shared_ptr<Engine::Web::WebRequest> finished;
    manager->Request(args, [&](const void* sender, const HttpResponseArgs& response) {
        EXPECT_NE(sender, nullptr);
        finished = response.Response;
        // Text holds an empty string rather than no value, so callbacks can dereference it after a
        // failure too.
        EXPECT_EQ(response.Text, "");
        EXPECT_TRUE(response.Data.empty());
    }, {});
    ASSERT_TRUE(PumpFrames([&] { return finished != nullptr; }));
    EXPECT_TRUE(finished->IsNetworkError());
    EXPECT_EQ(finished->ResponseCode(), 0);
    EXPECT_FALSE(finished->Error().empty());
}

TEST_F(HttpManagerTest, AnswerOverTheSettingsLimitFailsTheRequest)
{
    // The answer "got longer" is ten bytes, twice the limit. The request then ends as a network
    // error instead of delivering a shortened body, and no more than five bytes are counted as
    // downloaded.
    settings->MaxResponseBytes = 5;
    auto manager = MakeManager();
    std::shared_ptr<Engine::Web::WebRequest> finished;
    manager->Request(Get("/longer"), [&](const void*, const HttpResponseArgs& response) { finished = response.Response; },
                     {});
    ASSERT_TRUE(PumpFrames([&] { return finished != nullptr; }));
    EXPECT_TRUE(finished->IsNetworkError());
    EXPECT_NE(finished->Error().find("limit of 5 bytes"), std::string::npos) << finished->Error();
    EXPECT_LE(finished->DownloadedBytes(), 5u);
}

TEST_F(HttpManagerTest, HooksRunBeforeTheCallersCallbacks)
{
    auto manager = MakeManager();
    manager->Request(Get("/a"), [&](const void*, const HttpResponseArgs&) { manager->hooks.push_back("callback"); },
                     [&](const void*, const HttpArgs&) { manager->hooks.push_back("started"); });
    // Waits for four entries: two from the hooks and two from the caller's callbacks. On both
    // sending and receiving, the subclass hook has run before the caller is told.
    ASSERT_TRUE(PumpFrames([&] { return manager->hooks.size() == 4; }));
    const std::string url = server.Url("/a");
    EXPECT_EQ(manager->hooks, (std::vector<std::string>{"sent " + url, "started", "received " + url, "callback"}));
}

TEST_F(HttpManagerTest, ReachabilityFollowsTheFacility)
{
    // Not initialised on purpose or by need: the reachability check works without Init, unlike
    // sending. A carrier data network counts as reachable.
    HttpManager manager(time, settings, &web);
    web.OverrideReachability(Engine::Web::NetworkReachability::NotReachable);
    EXPECT_FALSE(manager.CheckInternetReachability());
    web.OverrideReachability(Engine::Web::NetworkReachability::ReachableViaCarrierDataNetwork);
    EXPECT_TRUE(manager.CheckInternetReachability());
}

TEST_F(HttpManagerTest, ArgumentsAreChecked)
{
    EXPECT_THROW(HttpManager(nullptr, settings, &web), ArgumentNullException);
    EXPECT_THROW(HttpManager(time, nullptr, &web), ArgumentNullException);
    // The settings name the provider type to use, and the default is the transport provider whose
    // name appears in the missing address error.
    EXPECT_EQ(settings->GetProviderType(), std::type_index(typeid(HttpTransportProvider)));
    EXPECT_EQ(HttpManager::LogTagHttp, "www\xE2\x96\xBA");
}

} // namespace
