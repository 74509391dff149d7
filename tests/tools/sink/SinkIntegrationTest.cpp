/*
 * Runs the game's statistics code inside a real engine runtime and checks what arrives at a sink
 * running as a child process. A test calls StartSink first, since it creates the runtime that
 * StartStatistics needs, then sends events and steps frames until the sink's output file holds the
 * expected number of lines. Requests only count as finished once the shared web system has nothing
 * in flight. The assertions then read that file back as JSON, one object per request.
 */
#include "core/analytics/AnalyticsExceptions.hpp"
#include "core/build/BuildSettings.hpp"
#include "core/flogs/FlogsExceptions.hpp"
#include "core/flogs/FlogsManagerFacade.hpp"
#include "core/network/RequestCountLimiter.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/web/WebRequestSystem.hpp"
#include "statistics/StatisticsManager.hpp"

#include "common/ConsoleCapture.hpp"
#include "common/TempDir.hpp"
#include "common/TestPaths.hpp"
#include "core/analytics/AnalyticsTestSupport.hpp"
#include "tools/sink/SinkProcess.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace Quillhaven::QuillCore;
using AnalyticsTest::ScopedEnv;
using Statistics::StatisticsManager;

/// The game's statistics pipeline against a running fenceline-sink on loopback: the production endpoints
/// come from the shipped build settings, overridden through the environment as in local development.
class SinkIntegrationTest : public ::testing::Test {
protected:
    // Has to run before StartStatistics: until then runtime is null and the endpoint overrides are
    // not set. A failEvery of 0 leaves the flag out, because the sink accepts only whole numbers
    // from 1 for it.
    void StartSink(int failEvery)
    {
        std::vector<std::string> args{"--port", "0", "--out", (dir / "sink.jsonl").string()};
        if (failEvery > 0) {
            args.insert(args.end(), {"--fail-every", std::to_string(failEvery)});
        }
        sink = std::make_unique<SinkTest::SinkProcess>(args);
        // With --port 0 the port is known only from the sink's start line, so this waits for that
        // line. It also takes the line out of the output, so a later ReadLine begins with the
        // first request.
        baseUrl = "http://127.0.0.1:" + std::to_string(sink->ListeningPort());
        stats.emplace(BuildUtils::BuildSettings::StatsUrlVariable, baseUrl + "/event");
        flogs.emplace(BuildUtils::BuildSettings::FlogsUrlVariable, baseUrl + "/addlog");
        runtime = std::make_unique<Engine::Runtime>(
            Engine::RuntimeSettings{.assetRoots = {TestCommon::AssetsDir()}, .dataDir = dir / "data"});
        // The fixture keeps its own reference to the web system, so tests can wait on it and count
        // its requests in flight.
        runtime->AddSystem(web);
    }

    StatisticsManager& StartStatistics(std::shared_ptr<HttpSystem::IHttpConnection> connection = nullptr)
    {
        Statistics::StatisticsManagerSettings settings;
        settings.connection = std::move(connection);
        auto& manager = runtime->CreateObject("StatisticsManager")->AddComponent<StatisticsManager>(settings);
        manager.Init();
        return manager;
    }

    /// Runs frames until the condition holds or the bound is reached; the engine keeps running meanwhile.
    bool RunFramesUntil(const std::function<bool()>& done)
    {
        // A frame runs before the condition is first tested. With up to 20 ms of waiting after
        // each of the 500 frames, a condition that never holds ends the loop after roughly ten
        // seconds plus the frames' own time.
        for (int frame = 0; frame < 500; ++frame) {
            runtime->Step(1.0 / 60);
            if (done()) {
                return true;
            }
            // Without this pause the 500 frames could be used up before the separate sink process
            // has had time to answer.
            web->WaitForActivity(std::chrono::milliseconds(20));
        }
        return false;
    }
    /// The sink writes a request's line before it answers, so once nothing is in flight the file is complete.
    bool RunFramesUntilSinkHas(std::size_t requests)
    {
        // Neither half is enough alone: the line count can be reached while an answer is still on
        // its way back, and nothing may be in flight before a queued request is sent. More lines
        // than asked for also pass, so tests check the exact number themselves.
        return RunFramesUntil([&] { return Lines().size() >= requests && web->InFlightCount() == 0; });
    }

    std::vector<nlohmann::json> Lines() const
    {
        std::vector<nlohmann::json> lines;
        std::ifstream in(dir / "sink.jsonl");
        // A last line without its newline sets eof and is dropped, because the sink may still be
        // writing it and half an object would make parse throw. A file that does not exist yet
        // gives an empty list.
        for (std::string line; std::getline(in, line) && !in.eof();) {
            lines.push_back(nlohmann::json::parse(line));
        }
        return lines;
    }

    // Members are destroyed from the bottom up, so the order matters: the runtime goes while the
    // sink still runs, and the sink is killed before the directory it writes to goes.
    TestCommon::ConsoleCapture console;
    TestCommon::TempDir dir;
    std::unique_ptr<SinkTest::SinkProcess> sink;
    std::string baseUrl;
    std::optional<ScopedEnv> stats;
    std::optional<ScopedEnv> flogs;
    std::shared_ptr<Engine::Web::WebRequestSystem> web = std::make_shared<Engine::Web::WebRequestSystem>();
    std::unique_ptr<Engine::Runtime> runtime;
};

TEST_F(SinkIntegrationTest, TheGamesEventsReachTheSinkInOrder)
{
    StartSink(0);
    // One request on the wire at a time, so the sink sees them in the order they were sent.
    auto limited = std::make_shared<Network::RequestCountLimiter<HttpSystem::HttpRequestMessagePtr, HttpSystem::HttpResponseMessagePtr>>(
        std::make_shared<HttpSystem::EngineHttpConnection>(), 1);
    StatisticsManager& statistics = StartStatistics(limited);
    statistics.SendUserProgression(0, "Farm 1", "level_start", 0, 0, 1);
    statistics.SendUserAds(1, "Victory_Screen_Next_Button", "Interstitial");
    runtime->SetFocus(false);
    runtime->SetFocus(true);
    // Six requests: registration and session_start from the start-up, the two sent above, then
    // session_end and session_start from losing and regaining focus.
    ASSERT_TRUE(RunFramesUntilSinkHas(6));

    auto lines = Lines();
    std::vector<std::string> types;
    for (const auto& line : lines) {
        EXPECT_EQ(line["kind"], "event");
        EXPECT_EQ(line["valid"], true) << line["problems"].dump();
        EXPECT_EQ(line["status"], 200);
        EXPECT_EQ(line["path"], "/event");
        types.push_back(line["event"]["type"]);
    }
    EXPECT_EQ(types, (std::vector<std::string>{"registration", "session_start", "user_progression", "user_ads",
                                               "session_end", "session_start"}));
    EXPECT_EQ(lines[2]["event"]["playing_level_id/ui64"], 1);
    // The last line is the session_start after focus came back, so it belongs to the second
    // session.
    EXPECT_EQ(lines[5]["event"]["session_id/ui64"], 2);
    EXPECT_EQ(lines[0]["event"]["project"], "fenceline");
    EXPECT_EQ(lines[0]["headers"]["charset"], "utf-8");
    EXPECT_TRUE(console.Texts(Engine::LogType::Exception).empty());
}

TEST_F(SinkIntegrationTest, ReportedErrorsReachTheSinkAsLogAndErrorsEvent)
{
    StartSink(0);
    StatisticsManager& statistics = StartStatistics();
    // Lets the two start-up events finish first, so the next two lines can only come from the
    // reported error.
    ASSERT_TRUE(RunFramesUntilSinkHas(2));

    auto error = std::make_shared<InvalidOperationException>("level data broken");
    error->SetStackTrace("at LoadLevel\nat Start\nat Main");
    auto report = statistics.Senders()->Flogs()->SendException(error);
    ASSERT_TRUE(RunFramesUntil([&] { return report->Status() != QuillTasks::QuillTaskStatus::Pending; }));
    EXPECT_EQ(report->Status(), QuillTasks::QuillTaskStatus::Resolved);
    // The report's task covers the log; the errors event is a request of its own and may still be
    // under way, hence the second wait.
    ASSERT_TRUE(RunFramesUntilSinkHas(4));

    auto lines = Lines();
    ASSERT_EQ(lines.size(), 4u);
    // The two lines are found by kind, so the test does not depend on which arrives first. The
    // pointers refer into lines, which must stay unchanged while they are used.
    const nlohmann::json* logLine = nullptr;
    const nlohmann::json* errorsLine = nullptr;
    for (const auto& line : lines) {
        EXPECT_EQ(line["valid"], true) << line.dump();
        // The kind is tested first because operator[] on a const JSON object requires the key to
        // exist, so "event" is looked up only in lines that are not logs.
        if (line["kind"] == "log-v2") {
            logLine = &line;
        } else if (line["event"]["type"] == "errors") {
            errorsLine = &line;
        }
    }
    ASSERT_NE(logLine, nullptr);
    ASSERT_NE(errorsLine, nullptr);
    EXPECT_EQ((*logLine)["query"], "project=fenceline&type=exception&v=2");
    // Of the three stack lines only the first two are kept, joined without their newline: "at
    // LoadLevel" and "at Start" become "at LoadLevelat Start", placed after the message and a
    // space.
    EXPECT_EQ((*logLine)["body"], "level data broken at LoadLevelat Start");
    EXPECT_EQ((*errorsLine)["event"]["subtype/pd16"], "InvalidOperationException");
    EXPECT_EQ((*errorsLine)["event"]["stack_head/pd32"], "at LoadLevelat Start");
    EXPECT_EQ((*errorsLine)["event"]["descr_string/s"], "level data broken");
}

TEST_F(SinkIntegrationTest, VersionOneReportsPassTheSinksCheck)
{
    StartSink(0);
    auto connection = std::make_shared<HttpSystem::EngineHttpConnection>(*web);
    // No StatisticsManager is started here, so no start-up events are sent and this report is the
    // sink's first line.
    Flogs::FlogsManagerV1Facade v1(std::make_shared<Flogs::FlogsConfig>(baseUrl + "/addlog", "fenceline"), connection);
    auto task = v1.Send("crash", "line one\nline two & more", Flogs::FlogsFields{{"build", "7"}});
    ASSERT_TRUE(RunFramesUntil([&] { return task->Status() != QuillTasks::QuillTaskStatus::Pending; }));
    EXPECT_EQ(task->Status(), QuillTasks::QuillTaskStatus::Resolved);
    auto line = Lines().at(0);
    EXPECT_EQ(line["kind"], "log-v1");
    EXPECT_EQ(line["valid"], true) << line["problems"].dump();
    // Unlike the version two body, the newline survives here, and the ampersand does not split the
    // field in two.
    EXPECT_EQ(line["fields"]["log"], "line one\nline two & more");
    EXPECT_EQ(line["fields"]["build"], "7");
}

TEST_F(SinkIntegrationTest, FailuresReachTheRemoteLogClientAndTheGameGoesOn)
{
    StartSink(1);
    StatisticsManager& statistics = StartStatistics();
    std::vector<ExceptionPtr> announced;
    // Subscribed before the first frame runs, so that the failures of the start-up events are
    // counted too.
    statistics.Senders()->Flogs()->AddOnSendException(
        [&](Flogs::IFlogsManager&, const ExceptionPtr& e) { announced.push_back(e); });
    // The two start-up events are already on their way; two more follow while the game runs.
    statistics.SendUserProgression(3, "Farm 4", "level_complete", 5, 3, 2);
    // Losing focus ends the session, which sends the fourth event.
    runtime->SetFocus(false);
    ASSERT_TRUE(RunFramesUntil([&] { return announced.size() >= 4; }));
    ASSERT_TRUE(RunFramesUntilSinkHas(4));

    auto lines = Lines();
    ASSERT_EQ(lines.size(), 4u);
    for (const auto& line : lines) {
        EXPECT_EQ(line["status"], 500);
        EXPECT_EQ(line["injectedFailure"], true);
        // An injected failure changes only the answer: the request is still checked, and is
        // recorded as valid beside its status 500.
        EXPECT_EQ(line["valid"], true) << line["problems"].dump();
    }
    for (const ExceptionPtr& failure : announced) {
        ASSERT_TRUE(std::dynamic_pointer_cast<const AnalyticsSystem::AnalyticsFaliedToSendEventException>(failure));
        EXPECT_EQ(failure->Message(), "Analytics backend failed to send event!");
        const Exception* innermost = failure.get();
        // Follows the wrapped exceptions down to the original cause, which holds the server's
        // reason phrase. The raw pointer stays valid because failure owns the chain.
        while (innermost->InnerException()) {
            innermost = innermost->InnerException().get();
        }
        EXPECT_EQ(innermost->Message(), "Got unexpected server responce: Internal Server Error");
    }
    // The manager's own failure reports carry no stack trace, so none of them is posted as a log; the
    // frame loop keeps running and nothing is left in flight.
    EXPECT_EQ(announced.size(), 4u);
    EXPECT_EQ(web->InFlightCount(), 0u);
    runtime->RunFrames(3);
    EXPECT_TRUE(console.Texts(Engine::LogType::Exception).empty());
    // Only the start and end of each printed line are compared, since these requests are not
    // limited to one at a time and their types may come in another order.
    for (int request = 1; request <= 4; ++request) {
        std::string printed = sink->ReadLine();
        EXPECT_TRUE(printed.starts_with("#" + std::to_string(request) + " POST /event event ")) << printed;
        EXPECT_TRUE(printed.ends_with(" -> 500 (injected failure)")) << printed;
    }
}

} // namespace
