// Small POSTs to a loopback server, two ways.
//
// The game's own use: posts go through EngineHttpConnection and the web facility is polled once per frame at
// 60 frames per second, as the frame loop does; 100 posts made one per frame, and 100 made five at a time
// every fifth frame. The figures are the time until every post is answered and the CPU time the game's
// thread spent, against the same 100 posts made by a blocking libcurl loop on a thread of its own.
//
// The tight loop: 1,000 posts one after another with the facility polled as fast as possible, against a
// blocking easy handle, and the bare facility without the message layer. Busy polling competes for a CPU
// with whatever else runs, so these cases run pinned to one CPU while the server's threads run on the others.

#include "common/BenchTargets.hpp"
#include "common/http/LoopbackServer.hpp"
#include "core/network/EngineHttpConnection.hpp"
#include "engine/web/WebRequestSystem.hpp"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Quillhaven::QuillCore::HttpSystem;
using Quillhaven::QuillCore::QuillTasks::QuillTaskStatus;

constexpr int kGamePosts = 100;
constexpr int kTightLoopPosts = 1000;
constexpr std::chrono::nanoseconds kFrame{1'000'000'000 / 60};
const std::string eventBody = R"({"type":"level_progress","params":{"level/ui64":5,"reason/s":"level_start"}})";


/// The CPU the tight loops are pinned to; the server's threads are started on the other CPUs.
struct CpuPlan {
    cpu_set_t all{};
    int pinned = -1;
    bool separate = false;  // the server's threads keep off the pinned CPU
};

CpuPlan& Plan()
{
    static CpuPlan plan;
    return plan;
}

bool SetThreadCpus(const cpu_set_t& cpus) { return pthread_setaffinity_np(pthread_self(), sizeof cpus, &cpus) == 0; }

void PlanCpus()
{
    CpuPlan& plan = Plan();
    if (pthread_getaffinity_np(pthread_self(), sizeof plan.all, &plan.all) != 0) {
        return;
    }
    for (int cpu = CPU_SETSIZE - 1; cpu >= 0; --cpu) {
        if (CPU_ISSET(cpu, &plan.all)) {
            plan.pinned = cpu;
            break;
        }
    }
    plan.separate = CPU_COUNT(&plan.all) > 1;
}

/// Runs the calling thread on the pinned CPU for its lifetime.
class PinnedToOneCpu {
public:
    PinnedToOneCpu()
    {
        if (Plan().pinned < 0) {
            return;
        }
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(Plan().pinned, &one);
        _pinned = SetThreadCpus(one);
    }
    ~PinnedToOneCpu()
    {
        if (_pinned) {
            SetThreadCpus(Plan().all);
        }
    }
    PinnedToOneCpu(const PinnedToOneCpu&) = delete;
    PinnedToOneCpu& operator=(const PinnedToOneCpu&) = delete;

    bool Pinned() const { return _pinned; }

private:
    bool _pinned = false;
};

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}


TestCommon::LoopbackServer& StartedServer()
{
    static std::unique_ptr<TestCommon::LoopbackServer> server = [] {
        auto created = std::make_unique<TestCommon::LoopbackServer>();
        created->Routes().Post("/event", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("{\"status\":\"ok\"}", "application/json");
        });
        // The server's threads are made now and keep the CPUs they start with.
        CpuPlan& plan = Plan();
        cpu_set_t others = plan.all;
        if (plan.separate) {
            CPU_CLR(plan.pinned, &others);
            SetThreadCpus(others);
        }
        created->Start();
        if (plan.separate) {
            SetThreadCpus(plan.all);
        }
        return created;
    }();
    return *server;
}

/// Distinct client ports among the requests recorded since `first`: 1 means one connection carried them.
std::size_t ConnectionsUsedSince(std::size_t first)
{
    const auto requests = StartedServer().Requests();
    std::set<int> ports;
    for (std::size_t i = first; i < requests.size(); ++i) {
        ports.insert(requests[i].RemotePort);
    }
    return ports.size();
}

HttpResponseTaskPtr Post(EngineHttpConnection& connection, const std::string& url)
{
    auto request = std::make_shared<HttpRequestMessage>(HttpMethod::Post(), url);
    request->Content(std::make_shared<StringContent>(eventBody));
    return connection.RegisterRequest(request);
}

bool AllAnswered(const std::vector<HttpResponseTaskPtr>& tasks, bool& failed)
{
    for (const HttpResponseTaskPtr& task : tasks) {
        if (task->Status() == QuillTaskStatus::Pending) {
            return false;
        }
        failed = failed || task->Status() != QuillTaskStatus::Resolved || task->Result()->StatusCode() != 200;
    }
    return true;
}


size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

/// One easy handle, reused so that one connection carries every post, as a blocking client would do it.
class BlockingPoster {
public:
    explicit BlockingPoster(const std::string& url)
    {
        _headers = curl_slist_append(nullptr, "Content-Type: text/plain; charset=utf-8");
        _headers = curl_slist_append(_headers, "Expect:");
        curl_easy_setopt(_easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(_easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(_easy, CURLOPT_HTTPHEADER, _headers);
        curl_easy_setopt(_easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(eventBody.size()));
        curl_easy_setopt(_easy, CURLOPT_POSTFIELDS, eventBody.c_str());
        curl_easy_setopt(_easy, CURLOPT_WRITEFUNCTION, Discard);
    }
    ~BlockingPoster()
    {
        curl_slist_free_all(_headers);
        curl_easy_cleanup(_easy);
    }
    BlockingPoster(const BlockingPoster&) = delete;
    BlockingPoster& operator=(const BlockingPoster&) = delete;

    /// False as soon as a post is not answered with 200.
    bool PostAll(int count)
    {
        for (int i = 0; i < count; ++i) {
            long code = 0;
            if (curl_easy_perform(_easy) != CURLE_OK ||
                curl_easy_getinfo(_easy, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK || code != 200) {
                return false;
            }
        }
        return true;
    }

private:
    CURL* _easy = curl_easy_init();
    curl_slist* _headers = nullptr;
};


/// How the game's posts come: one each frame (events as the player acts), or five together every fifth frame
/// (the few events of a scene change). Five, because the loopback server's listen backlog is five: a larger
/// burst opens more connections at once than it accepts, and some are reset.
struct Pace {
    int posts;
    int everyFrames;
};
constexpr Pace kOnePerFrame{1, 1};
constexpr Pace kFiveEveryFifthFrame{5, 5};

/// Frames of 1/60 s: each polls the facility once and then sleeps to the next frame's start.
class FrameClock {
public:
    void Begin() { _next = std::chrono::steady_clock::now(); }
    void EndFrame()
    {
        _next += kFrame;
        std::this_thread::sleep_until(_next);
    }

private:
    std::chrono::steady_clock::time_point _next;
};

/// Manual time: the wall time from the first post to the frame that saw the last answer. The CPU time of the
/// game's thread is given gross and net of what as many frames cost with nothing to send (waking up every
/// frame is the frame loop's cost, not the posts').
void FramePolled(benchmark::State& state, Pace pace)
{
    auto& server = StartedServer();
    const std::string url = server.Url("/event");
    Engine::Web::WebRequestSystem web;
    EngineHttpConnection connection(web);
    const std::size_t first = server.RequestCount();
    FrameClock clock;
    double grossCpu = 0;
    double idleCpu = 0;
    double frames = 0;
    for (auto _ : state) {
        std::vector<HttpResponseTaskPtr> tasks;
        bool failed = false;
        const auto started = std::chrono::steady_clock::now();
        const double cpuStarted = ThreadCpuSeconds();
        clock.Begin();
        int frame = 0;
        for (;; ++frame) {
            if (frame % pace.everyFrames == 0) {
                for (int i = 0; i < pace.posts && static_cast<int>(tasks.size()) < kGamePosts; ++i) {
                    tasks.push_back(Post(connection, url));
                }
            }
            web.Poll();
            if (static_cast<int>(tasks.size()) == kGamePosts && AllAnswered(tasks, failed)) {
                break;
            }
            clock.EndFrame();
        }
        const auto finished = std::chrono::steady_clock::now();
        grossCpu += ThreadCpuSeconds() - cpuStarted;
        frames += frame + 1;
        state.SetIterationTime(std::chrono::duration<double>(finished - started).count());
        if (failed) {
            state.SkipWithError("a POST was not answered with 200");
            return;
        }
        state.PauseTiming();
        const double idleStarted = ThreadCpuSeconds();
        clock.Begin();
        for (int idle = 0; idle <= frame; ++idle) {
            web.Poll();
            clock.EndFrame();
        }
        idleCpu += ThreadCpuSeconds() - idleStarted;
        state.ResumeTiming();
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["cpu_ms"] = grossCpu * 1e3 / iterations;
    state.counters["net_cpu_ms"] = (grossCpu - idleCpu) * 1e3 / iterations;
    state.counters["frames"] = frames / iterations;
    state.counters["connections"] = static_cast<double>(ConnectionsUsedSince(first));
}

void BM_GameFramePolled_OnePerFrame(benchmark::State& state) { FramePolled(state, kOnePerFrame); }
void BM_GameFramePolled_FiveEveryFifthFrame(benchmark::State& state) { FramePolled(state, kFiveEveryFifthFrame); }

/// The same 100 posts by a blocking loop on a thread of its own; the CPU time is that thread's.
void BM_BlockingCurlThread(benchmark::State& state)
{
    const std::string url = StartedServer().Url("/event");
    double cpuSeconds = 0;
    for (auto _ : state) {
        bool ok = false;
        double threadCpu = 0;
        const auto started = std::chrono::steady_clock::now();
        std::thread poster([&] {
            const double cpuStarted = ThreadCpuSeconds();
            BlockingPoster blocking(url);
            ok = blocking.PostAll(kGamePosts);
            threadCpu = ThreadCpuSeconds() - cpuStarted;
        });
        poster.join();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        cpuSeconds += threadCpu;
        if (!ok) {
            state.SkipWithError("a POST was not answered with 200");
            return;
        }
    }
    state.counters["cpu_ms"] = cpuSeconds * 1e3 / static_cast<double>(state.iterations());
}

BENCHMARK(BM_GameFramePolled_OnePerFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_GameFramePolled_FiveEveryFifthFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_BlockingCurlThread)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);


void BM_TightLoop_EngineHttpConnection(benchmark::State& state)
{
    auto& server = StartedServer();
    PinnedToOneCpu pinned;
    if (!pinned.Pinned()) {
        state.SkipWithError("the thread cannot be pinned to one CPU");
        return;
    }
    Engine::Web::WebRequestSystem web;
    EngineHttpConnection connection(web);
    const std::string url = server.Url("/event");
    const std::size_t first = server.RequestCount();
    for (auto _ : state) {
        for (int i = 0; i < kTightLoopPosts; ++i) {
            auto task = Post(connection, url);
            while (task->Status() == QuillTaskStatus::Pending) {
                web.Poll();
            }
            if (task->Status() != QuillTaskStatus::Resolved || task->Result()->StatusCode() != 200) {
                state.SkipWithError("a POST was not answered with 200");
                return;
            }
        }
    }
    state.counters["connections"] = static_cast<double>(ConnectionsUsedSince(first));
    state.counters["posts/s"] = benchmark::Counter(kTightLoopPosts * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}

void BM_TightLoop_RawFacility(benchmark::State& state)
{
    auto& server = StartedServer();
    PinnedToOneCpu pinned;
    if (!pinned.Pinned()) {
        state.SkipWithError("the thread cannot be pinned to one CPU");
        return;
    }
    Engine::Web::WebRequestSystem web;
    const std::string url = server.Url("/event");
    long polls = 0;
    for (auto _ : state) {
        for (int i = 0; i < kTightLoopPosts; ++i) {
            auto request = web.Create(url, "POST");
            request->UploadHandler(std::make_unique<Engine::Web::UploadHandlerRaw>(
                std::vector<std::uint8_t>(eventBody.begin(), eventBody.end()), "text/plain; charset=utf-8"));
            request->DownloadHandler(std::make_unique<Engine::Web::DownloadHandlerBuffer>());
            auto op = request->SendWebRequest();
            while (!op->IsDone()) {
                web.Poll();
                ++polls;
            }
        }
    }
    state.counters["polls/post"] =
        static_cast<double>(polls) / (kTightLoopPosts * static_cast<double>(state.iterations()));
}

void BM_TightLoop_BlockingCurlEasy(benchmark::State& state)
{
    auto& server = StartedServer();
    PinnedToOneCpu pinned;
    if (!pinned.Pinned()) {
        state.SkipWithError("the thread cannot be pinned to one CPU");
        return;
    }
    BlockingPoster blocking(server.Url("/event"));
    const std::size_t first = server.RequestCount();
    for (auto _ : state) {
        if (!blocking.PostAll(kTightLoopPosts)) {
            state.SkipWithError("a POST was not answered with 200");
            return;
        }
    }
    state.counters["connections"] = static_cast<double>(ConnectionsUsedSince(first));
    state.counters["posts/s"] = benchmark::Counter(kTightLoopPosts * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}

BENCHMARK(BM_TightLoop_RawFacility)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TightLoop_EngineHttpConnection)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TightLoop_BlockingCurlEasy)->Unit(benchmark::kMillisecond)->UseRealTime();

void AddTargets(BenchCommon::TargetReporter& reporter)
{
    using Reporter = BenchCommon::TargetReporter;
    const std::string blocking = "BM_BlockingCurlThread";
    auto counter = [](std::string run, std::string name) {
        return [run, name](const Reporter& r) { return r.Counter(run, name); };
    };
    auto wallMs = [](std::string run) {
        return [run](const Reporter& r) {
            auto seconds = r.RealSeconds(run);
            return seconds ? std::optional(*seconds * 1e3) : std::nullopt;
        };
    };
    const std::pair<std::string, std::string> paces[] = {
        {"one per frame", "BM_GameFramePolled_OnePerFrame"},
        {"five every fifth frame", "BM_GameFramePolled_FiveEveryFifthFrame"}};
    for (const auto& [pace, run] : paces) {
        const std::string name = "100 posts " + pace + ", polled per frame: ";
        reporter.AddFigure(name + "time to the last answer", {run}, wallMs(run), "ms");
        reporter.AddFigure(name + "frames", {run}, counter(run, "frames"), "");
        reporter.AddFigure(name + "CPU of the game's thread", {run}, counter(run, "cpu_ms"), "ms");
        reporter.AddFigure(name + "the same, net of idle frames", {run}, counter(run, "net_cpu_ms"), "ms");
    }
    reporter.AddFigure("100 posts by a blocking loop on a thread: time", {blocking}, wallMs(blocking), "ms");
    reporter.AddFigure("100 posts by a blocking loop on a thread: CPU of that thread", {blocking},
                       counter(blocking, "cpu_ms"), "ms");
    // The game pays for its posts in CPU time on its frame thread, not in waiting: that is what may cost at
    // most half as much again as a blocking client's.
    for (const auto& [pace, run] : paces) {
        reporter.AddTarget("net CPU, 100 posts " + pace + " / blocking thread", {run, blocking},
                           [run = run, blocking](const Reporter& r) {
                               return Reporter::Ratio(r.Counter(run, "net_cpu_ms"), r.Counter(blocking, "cpu_ms"));
                           },
                           {1.5, "x"});
    }
    const std::string tight = "BM_TightLoop_EngineHttpConnection";
    const std::string tightBlocking = "BM_TightLoop_BlockingCurlEasy";
    reporter.AddTarget("1,000 posts, tight loop on one CPU / blocking easy handle", {tight, tightBlocking},
                       [=](const Reporter& r) { return Reporter::Ratio(r.RealSeconds(tight), r.RealSeconds(tightBlocking)); },
                       {1.5, "x"});
}

} // namespace

int main(int argc, char** argv)
{
    PlanCpus();
    if (!Plan().separate) {
        std::printf("note: one CPU available; the server's threads share it with the pinned tight loops\n");
    }
    BenchCommon::TargetReporter reporter;
    AddTargets(reporter);
    return BenchCommon::RunBenchmarks(argc, argv, reporter);
}
