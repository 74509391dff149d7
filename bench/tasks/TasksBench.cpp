// Tasks against the plainest way to do the same work: std::function callbacks kept in a vector and run
// in order. Each pair of benchmarks does the same number of allocations of user callbacks and the same
// counter increments, so the difference is what the task machinery costs.
#include "core/tasks/QuillTask.hpp"
#include "core/tasks/QuillTaskCompletionSource.hpp"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace Quillhaven::QuillCore::QuillTasks;

// Number of links or callbacks in the three chain benchmarks, which also scale their item count by
// it so that throughput reads per callback: 10 iterations report 10000 items.
constexpr int ChainLength = 1000;

void BM_CreateTask(benchmark::State& state)
{
    for (auto _ : state) {
        auto task = std::make_shared<QuillTask<>>();
        // Without this the allocation has no visible use, and the optimizer could drop the work
        // being timed.
        benchmark::DoNotOptimize(task.get());
    }
}
BENCHMARK(BM_CreateTask);

void BM_CreateCallbackListBaseline(benchmark::State& state)
{
    for (auto _ : state) {
        auto callbacks = std::make_shared<std::vector<std::function<void()>>>();
        benchmark::DoNotOptimize(callbacks.get());
    }
}
BENCHMARK(BM_CreateCallbackListBaseline);

void BM_CreateAndResolveWithHandler(benchmark::State& state)
{
    int counter = 0;
    for (auto _ : state) {
        QuillTaskCompletionSource<int> source;
        // The handler is attached before the value is set, so an iteration times registering as
        // well as resolving. Capturing counter by reference works because counter is declared
        // outside the loop and outlives the source.
        source.ResultTask()->Done([&counter](const int& value) { counter += value; });
        source.SetValue(1);
    }
    benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_CreateAndResolveWithHandler);

void BM_CreateAndRunCallbackBaseline(benchmark::State& state)
{
    int counter = 0;
    for (auto _ : state) {
        auto callbacks = std::make_shared<std::vector<std::function<void(int)>>>();
        callbacks->push_back([&counter](int value) { counter += value; });
        // This loop plays the part of SetValue in the task version.
        for (const auto& callback : *callbacks) {
            callback(1);
        }
    }
    benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_CreateAndRunCallbackBaseline);

void BM_ThenChainResolvedOnce(benchmark::State& state)
{
    int counter = 0;
    for (auto _ : state) {
        QuillTaskCompletionSource<> source;
        std::shared_ptr<IQuillTask<>> tail = source.Task();
        for (int i = 0; i < ChainLength; ++i) {
            // Replacing tail with what Then returns hangs each handler on the previous link.
            // Calling Then on the source's task each time would register 1000 handlers side by
            // side instead of a chain.
            tail = tail->Then([&counter] { ++counter; });
        }
        // One call on the head sets off the chain. Building the links happens inside the timed
        // loop too, so the result covers both construction and resolution.
        source.Resolve();
        benchmark::DoNotOptimize(tail->Status());
    }
    benchmark::DoNotOptimize(counter);
    state.SetItemsProcessed(state.iterations() * ChainLength);
}
BENCHMARK(BM_ThenChainResolvedOnce);

void BM_TypedThenChainResolvedOnce(benchmark::State& state)
{
    int counter = 0;
    for (auto _ : state) {
        QuillTaskCompletionSource<int> source;
        std::shared_ptr<IQuillTask<int>> tail = source.ResultTask();
        for (int i = 0; i < ChainLength; ++i) {
            // The handler returns nothing, yet tail stays a task of int, so the next link can
            // again take a value.
            tail = tail->ThenResult([&counter](const int& value) { counter += value; });
        }
        source.SetValue(1);
        benchmark::DoNotOptimize(tail->Result());
    }
    benchmark::DoNotOptimize(counter);
    state.SetItemsProcessed(state.iterations() * ChainLength);
}
BENCHMARK(BM_TypedThenChainResolvedOnce);

void BM_CallbackChainBaseline(benchmark::State& state)
{
    int counter = 0;
    for (auto _ : state) {
        // The vector is made anew in each iteration without reserving room, so its regrowth is
        // part of the baseline's time.
        std::vector<std::function<void()>> callbacks;
        for (int i = 0; i < ChainLength; ++i) {
            callbacks.push_back([&counter] { ++counter; });
        }
        for (const auto& callback : callbacks) {
            callback();
        }
        benchmark::DoNotOptimize(callbacks.data());
    }
    benchmark::DoNotOptimize(counter);
    state.SetItemsProcessed(state.iterations() * ChainLength);
}
BENCHMARK(BM_CallbackChainBaseline);

} // namespace

BENCHMARK_MAIN();
