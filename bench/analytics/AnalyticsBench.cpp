/*
 * Times what it costs to build one progression event, pass it through AnalyticsManager and turn it
 * into a body or a request. The two benchmarks share the loop in BuildCompleteSerialize and differ
 * only in the backend: one writes the body itself, the other runs QuillAnalyticsBackend against a
 * connection that answers at once. The loop looks at the task as soon as SendEvent returns and
 * does not wait for it, so the backend, connection and log stubs have to hand back finished tasks.
 */
#include "core/analytics/AnalyticsEventBody.hpp"
#include "core/analytics/AnalyticsManager.hpp"
#include "core/analytics/QuillAnalyticsBackend.hpp"
#include "core/analytics/QuillAnalyticsEvent.hpp"
#include "core/tasks/QuillTaskCompletionSource.hpp"
#include "core/tasks/QuillTasksUtilitys.hpp"
#include "statistics/StatsEventSender.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace Quillhaven::QuillCore;
using namespace Quillhaven::QuillCore::AnalyticsSystem;
using Utils::DateTime;
using Utils::DateTimeKind;

/// Writes the body, as the real backend does before posting, and hands it to the benchmark.
class SerializingBackend : public IAnalyticsBackend {
public:
    QuillTasks::QuillTaskPtr<> RegisterEvent(const IAnalyticsEventPtr& iEvent) override
    {
        std::string body = WriteAnalyticsEventBody(*iEvent, _serializer);
        benchmark::DoNotOptimize(body);
        return QuillTasks::QuillTasksUtilitys::CompletedTask();
    }

private:
    Utils::JsonLibrarySerializer _serializer{false};
};

/// Answers every request with 200 at once, so only the request's construction is measured.
class AnsweringConnection : public HttpSystem::IHttpConnection {
public:
    QuillTasks::QuillTaskPtr<HttpSystem::HttpResponseMessagePtr> RegisterRequest(const HttpSystem::HttpRequestMessagePtr& request,
                                                                                QuillTasks::CancellationToken = {}) override
    {
        // Asking for the bytes makes the request's content part of the measured work. Content is
        // dereferenced unchecked, so a request that reaches this connection must have one.
        benchmark::DoNotOptimize(request->Content()->ReadAsByteArray().data());
        QuillTasks::QuillTaskCompletionSource<HttpSystem::HttpResponseMessagePtr> source;
        // The value is set before the task is handed out, so the caller gets a task that is
        // already resolved.
        source.SetValue(std::make_shared<HttpSystem::HttpResponseMessage>(200));
        return source.ResultTask();
    }
    void CancelAllRequests() override {}
};


/// A remote-log client that takes every report and sends nothing.
class SilentFlogs : public Flogs::IFlogsManager {
public:
    std::string Version() const override { return "bench"; }
    // The handlers are dropped, not stored, so nothing registered here is ever called; the Remove
    // methods can therefore ignore the ids.
    Engine::HandlerId AddOnSendException(Flogs::FlogsErrorHandler) override { return 1; }
    void RemoveOnSendException(Engine::HandlerId) override {}
    Engine::HandlerId AddOnSendCrash(Flogs::FlogsErrorHandler) override { return 2; }
    void RemoveOnSendCrash(Engine::HandlerId) override {}
    QuillTasks::QuillTaskPtr<> Send(const std::string&, const std::string&, const std::optional<Flogs::FlogsFields>&) override
    {
        return QuillTasks::QuillTasksUtilitys::CompletedTask();
    }
    QuillTasks::QuillTaskPtr<> SendException(const ExceptionPtr&, const std::optional<Flogs::FlogsFields>&) override
    {
        return QuillTasks::QuillTasksUtilitys::CompletedTask();
    }
    QuillTasks::QuillTaskPtr<> SendCrash(const ExceptionPtr&, const std::optional<Flogs::FlogsFields>&) override
    {
        return QuillTasks::QuillTasksUtilitys::CompletedTask();
    }
};

// Fixed settings, dates included, give every run the same input, so figures from different runs
// stay comparable. The current time is set 2 days, 8 hours and 35 minutes after regDate instead of
// being read from the clock.
AnalyticsParameters GameCommonParameters()
{
    Statistics::StatsEventSenderSettings settings;
    settings.deviceUniqueIdentifier = "5f0c1e7a9b3d4c2e8a6f1b0d3c5e7a9b";
    settings.advertiserIdentifier = "00000000-0000-0000-0000-000000000000";
    settings.campaignName = "Unknown";
    settings.attributionDeviceIdentifier = "0a1b2c3d4e5f60718293a4b5c6d7e8f9";
    settings.regDate = DateTime(2024, 3, 10, 9, 30, 0, DateTimeKind::Local);
    settings.now = DateTime(2024, 3, 12, 18, 5, 0, DateTimeKind::Local);
    settings.visits = 12;
    settings.moscowTimeZone = Statistics::TimeZoneInfo::CreateCustomTimeZone(
        "Moscow Time", Utils::TimeSpan(3, 0, 0), "(UTC+03:00) Moscow Time", "Moscow Time");
    return Statistics::StatsEventSender::CommonFixedParameters(settings);
}

// Makes a new event per call. The loop calls it inside the timed part, so the allocation and the
// nine AddEventParameter calls belong to the figure.
std::shared_ptr<QuillAnalyticsEvent> UserProgression()
{
    auto event = std::make_shared<QuillAnalyticsEvent>("user_progression");
    event->AddEventParameter("session_id", 12, "/ui64", false);
    event->AddEventParameter("last_visit", std::int64_t{1710093000}, "/datetime", false);
    event->AddEventParameter("playing_level_id", 17, "/ui64", false);
    event->AddEventParameter("playing_level_name", std::string("Farm 17"), "/td32", false);
    event->AddEventParameter("reason", std::string("level_complete"), "/td32", false);
    event->AddEventParameter("blocks_used", 4, "/ui64", false);
    event->AddEventParameter("total_playing_levels_completed", 17, "/ui64", false);
    event->AddEventParameter("difficulty", 2, "/td32", false);
    event->AddEventParameter("date", std::int64_t{1710266700}, "/datetime", false);
    return event;
}

void BuildCompleteSerialize(benchmark::State& state, std::shared_ptr<IAnalyticsBackend> backend)
{
    // Built before the loop, so the cost of the manager and the common parameters stays out of the
    // figure; the same manager then takes every event.
    AnalyticsManager manager(std::make_shared<RequiredEventParametersHolder>("fenceline", "Android", "0.1.0"),
                             std::move(backend), std::make_shared<SilentFlogs>(), GameCommonParameters());
    for (auto _ : state) {
        auto task = manager.SendEvent(UserProgression());
        // A task still pending or failed here would mean a time for work that was not done, so the
        // run ends with an error instead of a misleading figure.
        if (task->Status() != QuillTasks::QuillTaskStatus::Resolved) {
            state.SkipWithError("the event was not sent");
            break;
        }
    }
}

void BM_UserProgressionToBody(benchmark::State& state)
{
    BuildCompleteSerialize(state, std::make_shared<SerializingBackend>());
}
BENCHMARK(BM_UserProgressionToBody);

void BM_UserProgressionToRequest(benchmark::State& state)
{
    // The address only goes into the request; no socket is opened for it, because
    // AnsweringConnection replies from memory.
    BuildCompleteSerialize(state, std::make_shared<QuillAnalyticsBackend>("http://127.0.0.1:47615/event",
                                                                          std::make_shared<AnsweringConnection>()));
}
BENCHMARK(BM_UserProgressionToRequest);

} // namespace

BENCHMARK_MAIN();
