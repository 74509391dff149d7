/*
 * Drives the analytics managers made by the static builders through real HTTP against a loopback
 * server. The fixture writes a settings file whose two statistics URLs point at that server, then
 * creates the runtime on that asset folder, so a manager built without an explicit HTTP manager
 * sends through the runtime's web system. Sends finish only while something drives the transport:
 * the first test steps the runtime frame by frame, the second polls the web system and ticks its
 * own clock. The last test checks which missing argument each builder call names.
 */
#include "core/analytics/AnalyticsManagerBuilder.hpp"

#include "core/analytics/QuillAnalyticsEvent.hpp"
#include "core/build/BuildSettings.hpp"
#include "core/coroutines/ManualTimeProvider.hpp"
#include "core/network/HttpManager.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/web/WebRequestSystem.hpp"

#include "common/TempDir.hpp"
#include "common/TestPaths.hpp"
#include "common/http/LoopbackServer.hpp"
#include "core/analytics/AnalyticsTestSupport.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace {

using namespace Quillhaven::QuillCore;
using namespace Quillhaven::QuillCore::AnalyticsSystem;
using AnalyticsTest::MessageOf;
using AnalyticsTest::RecordingFlogs;
using QuillTasks::QuillTaskStatus;

/// A runtime whose build settings point both statistics endpoints at a loopback server.
class AnalyticsManagerBuilderTest : public ::testing::Test {
protected:
    AnalyticsManagerBuilderTest()
    {
        for (const char* path : {"/prod/event", "/dev/event"}) {
            server.Routes().Post(path, [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
        }
        server.Start();
        // The shipped settings are the starting point, so every key except the two endpoints keeps
        // its real value.
        std::ifstream shipped(TestCommon::AssetsDir() / "config" / "BuildSettings.json");
        nlohmann::json settings = nlohmann::json::parse(shipped);
        settings["StatisticsEndpointProduction"] = server.Url("/prod/event");
        settings["StatisticsEndpointDevelopment"] = server.Url("/dev/event");
        std::filesystem::create_directories(assets / "config");
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the runtime is given the folder.
        std::ofstream(assets / "config" / "BuildSettings.json") << settings.dump();
        runtime = std::make_unique<Engine::Runtime>(Engine::RuntimeSettings{.assetRoots = {assets.Path()}});
        runtime->AddSystem(web);
    }

    // Returns true as soon as the task leaves Pending, whether it resolved or was rejected, so
    // callers still have to check the status. After 500 frames it gives up and returns false.
    bool RunFramesUntilDone(const QuillTasks::QuillTaskPtr<>& task)
    {
        for (int frame = 0; frame < 500; ++frame) {
            runtime->Step(1.0 / 60);
            if (task->Status() != QuillTaskStatus::Pending) {
                return true;
            }
            // Without this pause the 500 frames could run out before the loopback answer arrives.
            web->WaitForActivity(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Members are built in declaration order and destroyed in reverse, so the variable is handled
    // before the constructor body creates the runtime, and is let go last.
    AnalyticsTest::ScopedEnv noOverride{BuildUtils::BuildSettings::StatsUrlVariable, nullptr};
    TestCommon::LoopbackServer server;
    TestCommon::TempDir assets;
    std::shared_ptr<Engine::Web::WebRequestSystem> web = std::make_shared<Engine::Web::WebRequestSystem>();
    // Null until the end of the constructor body, because the settings file has to exist first.
    // Declared after the folder, it is also destroyed before it.
    std::unique_ptr<Engine::Runtime> runtime;
    std::shared_ptr<RecordingFlogs> flogs = std::make_shared<RecordingFlogs>();
};

TEST_F(AnalyticsManagerBuilderTest, ProductionAndDeveloperBuildersPostToTheirEndpoints)
{
    struct Case {
        std::shared_ptr<AnalyticsManager> manager;
        const char* path;
    };
    const Case cases[] = {
        {AnalyticsManagerBuilder::BuildProductionAnalyticsManager("proj", flogs), "/prod/event"},
        {AnalyticsManagerBuilder::BuildDeveloperAnalyticsManager("proj", flogs), "/dev/event"},
    };
    for (const Case& c : cases) {
        auto event = std::make_shared<QuillAnalyticsEvent>("built");
        auto task = c.manager->SendEvent(event);
        ASSERT_TRUE(RunFramesUntilDone(task)) << c.path;
        EXPECT_EQ(task->Status(), QuillTaskStatus::Resolved) << c.path;
        // Only the latest request is looked at, so each send has to finish and be checked before
        // the next one starts.
        EXPECT_EQ(server.LastRequest().Path, c.path);
        // No common parameters: the event's own, "type" and the required ones only.
        EXPECT_EQ(server.LastRequest().Body, R"([{"type":"built","project":"proj","version/pd16":")"
                                                 + runtime->GetDevice().ApplicationVersion() + R"(","v":"2"}])");
    }
}

TEST_F(AnalyticsManagerBuilderTest, AGivenHttpManagerIsUsed)
{
    // The runtime is never stepped here, so the HTTP manager gets a clock that the loop below
    // moves by hand.
    auto ticks = std::make_shared<CoroutineSystem::ManualTimeProvider>();
    auto httpManager = std::make_shared<HttpSystem::HttpManager>(ticks, std::make_shared<HttpSystem::HttpTransportSettings>(),
                                                                 web.get());
    httpManager->Init();
    // The values differ from those in the first test, so the expected body shows that this holder
    // was used. The "os" value does not appear in the body.
    auto holder = std::make_shared<RequiredEventParametersHolder>("other", "os", "9");
    auto manager = AnalyticsManagerBuilder::BuildDeveloperAnalyticsManager(holder, flogs, httpManager);
    auto task = manager->SendEvent(std::make_shared<QuillAnalyticsEvent>("given"));
    // Each round polls the web system, advances the manager by one frame, then waits for traffic.
    // The round limit turns a stuck send into a failed status check instead of a hang.
    for (int round = 0; round < 500 && task->Status() == QuillTaskStatus::Pending; ++round) {
        web->Poll();
        ticks->Tick(1.0f / 60);
        web->WaitForActivity(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(task->Status(), QuillTaskStatus::Resolved);
    EXPECT_EQ(server.LastRequest().Body, R"([{"type":"given","project":"other","version/pd16":"9","v":"2"}])");
}

TEST_F(AnalyticsManagerBuilderTest, RefusesMissingArguments)
{
    EXPECT_EQ(MessageOf([&] { AnalyticsManagerBuilder::BuildProductionAnalyticsManager("", flogs); }),
              "projectName can not be null or empty!");
    EXPECT_EQ(MessageOf([&] { AnalyticsManagerBuilder::BuildDeveloperAnalyticsManager("p", nullptr); }),
              "flogsManager can not be null!");
    // The null is typed so that the call picks the overload taking a holder rather than a project
    // name.
    EXPECT_EQ(MessageOf([&] { AnalyticsManagerBuilder::BuildProductionAnalyticsManager(std::shared_ptr<const RequiredEventParametersHolder>(), flogs, nullptr); }),
              "requiredEventParametersHolder can not be null or empty!");
    auto holder = std::make_shared<RequiredEventParametersHolder>("p", "os", "1");
    // Both trailing arguments are null, and the logging client is the one named.
    EXPECT_EQ(MessageOf([&] { AnalyticsManagerBuilder::BuildDeveloperAnalyticsManager(holder, nullptr, nullptr); }),
              "flogsManager can not be null!");
}

} // namespace
