/*
 * Measures what one log call costs on four paths: through a hub into a memory handler, the same
 * with a fixed clock, through the typed logger with formatting, and through a hub with no handler.
 * Comparing the cases separates the cost of the clock, the formatting and the storing. Three cases
 * use a hub of their own, while the typed logger works through the shared instance.
 */
#include "core/logging/LogManager.hpp"
#include "core/logging/Logger.hpp"
#include "core/logging/MemoryLogHandler.hpp"
#include "core/utils/DateTime.hpp"

#include <benchmark/benchmark.h>

#include <memory>

using namespace Quillhaven::QuillCore::Logging;
using Quillhaven::QuillCore::Utils::DateTime;
using Quillhaven::QuillCore::Utils::DateTimeKind;

namespace {

// An empty type is enough: the static log methods come from the base, which takes this class as
// its parameter.
class BenchLogger : public QuillCoreLogger<BenchLogger> {};

// A budget of 64 KiB keeps a few hundred records, so the steady state appends one and evicts one.
constexpr std::int32_t Budget = 64 * 1024;

void HubIntoMemoryHandler(benchmark::State& state)
{
    LogManager hub;
    auto memory = std::make_shared<MemoryLogHandler>(Budget);
    hub.RegisterLogHandler(memory);
    for (auto _ : state) {
        hub.Log("QuillCoreHttp", LogLevel::Info, "POST /event answered 200 in 84 ms");
    }
    benchmark::DoNotOptimize(memory->CurrentSize());
    hub.UregisterAll();
}
BENCHMARK(HubIntoMemoryHandler);

// The same without the wall-clock reading and zone conversion, to show what they cost.
void HubIntoMemoryHandlerFixedClock(benchmark::State& state)
{
    LogManager hub;
    const DateTime now(2024, 3, 7, 18, 5, 9, DateTimeKind::Local);
    // The handler gets a clock that returns the captured time; nothing else differs from the case
    // above.
    auto memory = std::make_shared<MemoryLogHandler>(Budget, [now] { return now; });
    hub.RegisterLogHandler(memory);
    for (auto _ : state) {
        hub.Log("QuillCoreHttp", LogLevel::Info, "POST /event answered 200 in 84 ms");
    }
    benchmark::DoNotOptimize(memory->CurrentSize());
    hub.UregisterAll();
}
BENCHMARK(HubIntoMemoryHandlerFixedClock);

void TypedLoggerFormatIntoMemoryHandler(benchmark::State& state)
{
    auto memory = std::make_shared<MemoryLogHandler>(Budget);
    // Registered with the shared instance, since the typed logger is given no hub of its own.
    LogManager::Instance().RegisterLogHandler(memory);
    int status = 200;
    for (auto _ : state) {
        BenchLogger::LogInfoFormat("POST {0} answered {1} in {2} ms", "/event", status, 84);
    }
    benchmark::DoNotOptimize(memory->CurrentSize());
    // The library may call this function several times while it settles the iteration count. A
    // handler left behind would receive the next run's records too and inflate its time.
    LogManager::Instance().UnregisterLogHandler(memory);
}
BENCHMARK(TypedLoggerFormatIntoMemoryHandler);

// The floor for the other cases: the call itself, with nothing to receive the record.
void HubWithoutHandlers(benchmark::State& state)
{
    LogManager hub;
    for (auto _ : state) {
        hub.Log("QuillCoreHttp", LogLevel::Info, "POST /event answered 200 in 84 ms");
    }
}
BENCHMARK(HubWithoutHandlers);

} // namespace

BENCHMARK_MAIN();
