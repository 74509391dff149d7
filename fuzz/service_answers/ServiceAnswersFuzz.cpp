// The statistics and remote-log answers: a loopback server answers with the input's bytes, exactly as
// given, an event posted by the statistics backend and a log sent by each remote-log protocol version,
// once over the engine connection the game uses and once over the library's tick-driven HTTP manager,
// which reads the answers along a path of its own.
//
// Properties: whatever the answer, each send settles (delivered or failed) once its request is done, a
// failure carries its reason, and nothing escapes the frame's poll.

#include "common/ConsoleRecorder.hpp"
#include "common/FuzzCheck.hpp"
#include "common/RawHttpServer.hpp"
#include "common/WebPump.hpp"
#include "core/analytics/QuillAnalyticsBackend.hpp"
#include "core/analytics/QuillAnalyticsEvent.hpp"
#include "core/coroutines/ManualTimeProvider.hpp"
#include "core/flogs/FlogsManagerFacade.hpp"
#include "core/network/EngineHttpConnection.hpp"
#include "core/network/HttpManager.hpp"
#include "core/network/HttpTransportSettings.hpp"
#include "core/tasks/QuillTaskStatus.hpp"
#include "engine/web/WebRequestSystem.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace {

using namespace Quillhaven::QuillCore;
using QuillTasks::QuillTaskPtr;
using QuillTasks::QuillTaskStatus;

std::shared_ptr<HttpSystem::HttpManager> StartedManager(std::shared_ptr<CoroutineSystem::ITimeProvider> ticks,
                                                        Engine::Web::WebRequestSystem& web)
{
    auto settings = std::make_shared<HttpSystem::HttpTransportSettings>();
    settings->Timeout = 2;
    auto manager = std::make_shared<HttpSystem::HttpManager>(std::move(ticks), std::move(settings), &web);
    manager->Init();
    return manager;
}

struct World {
    World()
        : connection(std::make_shared<HttpSystem::EngineHttpConnection>(
              web, HttpSystem::HttpSettings(Utils::TimeSpan::FromSeconds(2)))),
          manager(StartedManager(ticks, web)),
          stats(server.Url("/event"), connection),
          logsV1(std::make_shared<Flogs::FlogsConfig>(server.Url("/v1/addlog"), "fuzz"), connection),
          logsV2(std::make_shared<Flogs::FlogsConfig>(server.Url("/addlog"), "fuzz"), connection),
          managerStats(server.Url("/event"), manager),
          managerLogsV1(std::make_shared<Flogs::FlogsConfig>(server.Url("/v1/addlog"), "fuzz"), manager),
          managerLogsV2(std::make_shared<Flogs::FlogsConfig>(server.Url("/addlog"), "fuzz"), manager)
    {
    }

    Fuzz::ConsoleRecorder console;
    Fuzz::RawHttpServer server;
    Engine::Web::WebRequestSystem web;
    std::shared_ptr<CoroutineSystem::ManualTimeProvider> ticks =
        std::make_shared<CoroutineSystem::ManualTimeProvider>();
    std::shared_ptr<HttpSystem::EngineHttpConnection> connection;
    std::shared_ptr<HttpSystem::HttpManager> manager;
    AnalyticsSystem::QuillAnalyticsBackend stats;
    Flogs::FlogsManagerV1Facade logsV1;
    Flogs::FlogsManagerV2Facade logsV2;
    AnalyticsSystem::QuillAnalyticsBackend managerStats;
    Flogs::FlogsManagerV1Facade managerLogsV1;
    Flogs::FlogsManagerV2Facade managerLogsV2;
};

World& TheWorld()
{
    static World world;
    return world;
}

std::shared_ptr<AnalyticsSystem::QuillAnalyticsEvent> Event()
{
    auto event = std::make_shared<AnalyticsSystem::QuillAnalyticsEvent>("level_start");
    event->AddEventParameter("type", std::string("level_start"), "", false);
    event->AddEventParameter("level", 3, "/ui32", false);
    return event;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    World& world = TheWorld();
    world.console.Clear();
    world.server.Answer(std::string_view(reinterpret_cast<const char*>(data), size));

    std::array<QuillTaskPtr<>, 6> sends = {
        world.stats.RegisterEvent(Event()),
        world.logsV1.Send("exception", "a log line"),
        world.logsV2.Send("exception", "a log line"),
        world.managerStats.RegisterEvent(Event()),
        world.managerLogsV1.Send("exception", "a log line"),
        world.managerLogsV2.Send("exception", "a log line"),
    };
    auto settled = [&] {
        return world.connection->ExecutingRequestCount() == 0 &&
               std::all_of(sends.begin(), sends.end(),
                           [](const QuillTaskPtr<>& send) { return send->Status() != QuillTaskStatus::Pending; });
    };
    // Every poll of the facility ends a frame, whose tick moves the manager's requests on.
    Fuzz::PumpUntil(world.web, [&] {
        world.ticks->Tick(1.0f / 60.0f);
        return settled();
    });
    FUZZ_CHECK(world.connection->ExecutingRequestCount() == 0, "a request was still running after its timeout");
    const std::array<const char*, 6> names = {
        "the statistics event",         "the version 1 log",         "the version 2 log",
        "the manager's statistics event", "the manager's version 1 log", "the manager's version 2 log"};
    for (std::size_t i = 0; i < sends.size(); ++i) {
        FUZZ_CHECK(sends[i]->Status() != QuillTaskStatus::Pending,
                   std::string(names[i]) + " was left pending after its answer");
        if (sends[i]->Status() == QuillTaskStatus::Rejected) {
            FUZZ_CHECK(sends[i]->Error() != nullptr, std::string(names[i]) + " failed without a reason");
        }
    }
    return 0;
}
