// The statistics and remote-log answers: a loopback server answers with the input's bytes, exactly as
// given, an event posted by the statistics backend and a log sent by each remote-log protocol version,
// all over the engine connection the game uses.
//
// Properties: whatever the answer, each send settles (delivered or failed) once its request is done, a
// failure carries its reason, and nothing escapes the frame's poll.

#include "common/ConsoleRecorder.hpp"
#include "common/FuzzCheck.hpp"
#include "common/RawHttpServer.hpp"
#include "common/WebPump.hpp"
#include "core/analytics/QuillAnalyticsBackend.hpp"
#include "core/analytics/QuillAnalyticsEvent.hpp"
#include "core/flogs/FlogsManagerFacade.hpp"
#include "core/network/EngineHttpConnection.hpp"
#include "core/tasks/QuillTaskStatus.hpp"
#include "engine/web/WebRequestSystem.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace {

using namespace Quillhaven::QuillCore;
using QuillTasks::QuillTaskPtr;
using QuillTasks::QuillTaskStatus;

struct World {
    World()
        : connection(std::make_shared<HttpSystem::EngineHttpConnection>(
              web, HttpSystem::HttpSettings(Utils::TimeSpan::FromSeconds(2)))),
          stats(server.Url("/event"), connection),
          logsV1(std::make_shared<Flogs::FlogsConfig>(server.Url("/v1/addlog"), "fuzz"), connection),
          logsV2(std::make_shared<Flogs::FlogsConfig>(server.Url("/addlog"), "fuzz"), connection)
    {
    }

    Fuzz::ConsoleRecorder console;
    Fuzz::RawHttpServer server;
    Engine::Web::WebRequestSystem web;
    std::shared_ptr<HttpSystem::EngineHttpConnection> connection;
    AnalyticsSystem::QuillAnalyticsBackend stats;
    Flogs::FlogsManagerV1Facade logsV1;
    Flogs::FlogsManagerV2Facade logsV2;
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

    std::array<QuillTaskPtr<>, 3> sends = {
        world.stats.RegisterEvent(Event()),
        world.logsV1.Send("exception", "a log line"),
        world.logsV2.Send("exception", "a log line"),
    };
    auto settled = [&] {
        return world.connection->ExecutingRequestCount() == 0 && sends[0]->Status() != QuillTaskStatus::Pending &&
               sends[1]->Status() != QuillTaskStatus::Pending && sends[2]->Status() != QuillTaskStatus::Pending;
    };
    Fuzz::PumpUntil(world.web, settled);
    FUZZ_CHECK(world.connection->ExecutingRequestCount() == 0, "a request was still running after its timeout");
    const std::array<const char*, 3> names = {"the statistics event", "the version 1 log", "the version 2 log"};
    for (std::size_t i = 0; i < sends.size(); ++i) {
        FUZZ_CHECK(sends[i]->Status() != QuillTaskStatus::Pending,
                   std::string(names[i]) + " was left pending after its answer");
        if (sends[i]->Status() == QuillTaskStatus::Rejected) {
            FUZZ_CHECK(sends[i]->Error() != nullptr, std::string(names[i]) + " failed without a reason");
        }
    }
    return 0;
}
