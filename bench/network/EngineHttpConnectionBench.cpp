// 1,000 small POSTs over one loopback keep-alive connection: through EngineHttpConnection with frames
// pumped as fast as possible, and with a blocking libcurl easy handle as the baseline. The bare facility
// (engine web requests without the message layer) is measured too, to tell the two layers' costs apart.
// Busy pumping competes for CPU with the server thread, so run it on an otherwise quiet machine.

#include "common/http/LoopbackServer.hpp"
#include "core/network/EngineHttpConnection.hpp"
#include "engine/web/WebRequestSystem.hpp"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <string>

namespace {

using namespace Quillhaven::QuillCore::HttpSystem;

constexpr int postsPerRun = 1000;
const std::string eventBody = R"({"type":"level_progress","params":{"level/ui64":5,"reason/s":"level_start"}})";

TestCommon::LoopbackServer& StartedServer()
{
    static std::unique_ptr<TestCommon::LoopbackServer> server = [] {
        auto created = std::make_unique<TestCommon::LoopbackServer>();
        created->Routes().Post("/event", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("{\"status\":\"ok\"}", "application/json");
        });
        created->Start();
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

double g_connectionSeconds = 0;
double g_blockingSeconds = 0;

void BM_EngineHttpConnection(benchmark::State& state)
{
    auto& server = StartedServer();
    Engine::Web::WebRequestSystem web;
    EngineHttpConnection connection(web);
    const std::string url = server.Url("/event");
    const std::size_t first = server.RequestCount();
    double seconds = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        for (int i = 0; i < postsPerRun; ++i) {
            auto request = std::make_shared<HttpRequestMessage>(HttpMethod::Post(), url);
            request->Content(std::make_shared<StringContent>(eventBody));
            auto task = connection.RegisterRequest(request);
            while (task->Status() == Quillhaven::QuillCore::QuillTasks::QuillTaskStatus::Pending) {
                web.Poll();
            }
            if (task->Result()->StatusCode() != 200) {
                state.SkipWithError("a POST was not answered with 200");
                return;
            }
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    g_connectionSeconds = seconds / static_cast<double>(state.iterations());
    state.counters["connections"] = static_cast<double>(ConnectionsUsedSince(first));
    state.counters["posts/s"] = benchmark::Counter(postsPerRun * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}

void BM_RawFacility(benchmark::State& state)
{
    auto& server = StartedServer();
    Engine::Web::WebRequestSystem web;
    const std::string url = server.Url("/event");
    long polls = 0;
    for (auto _ : state) {
        for (int i = 0; i < postsPerRun; ++i) {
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
    state.counters["polls/post"] = static_cast<double>(polls) / (postsPerRun * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_RawFacility)->Unit(benchmark::kMillisecond)->UseRealTime();

size_t Discard(char*, size_t size, size_t count, void*)
{
    return size * count;
}

void BM_BlockingCurlEasy(benchmark::State& state)
{
    auto& server = StartedServer();
    const std::string url = server.Url("/event");
    CURL* easy = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: text/plain; charset=utf-8");
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(eventBody.size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, eventBody.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Discard);
    const std::size_t first = server.RequestCount();
    double seconds = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        for (int i = 0; i < postsPerRun; ++i) {
            long code = 0;
            if (curl_easy_perform(easy) != CURLE_OK ||
                curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK || code != 200) {
                state.SkipWithError("a POST was not answered with 200");
                break;
            }
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
    g_blockingSeconds = seconds / static_cast<double>(state.iterations());
    state.counters["connections"] = static_cast<double>(ConnectionsUsedSince(first));
    state.counters["posts/s"] = benchmark::Counter(postsPerRun * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}

BENCHMARK(BM_EngineHttpConnection)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlockingCurlEasy)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_connectionSeconds > 0 && g_blockingSeconds > 0) {
        std::printf("EngineHttpConnection / blocking easy handle, %d POSTs: %.3f ms / %.3f ms = %.2fx (target <= 1.50x)\n",
                    postsPerRun, g_connectionSeconds * 1e3, g_blockingSeconds * 1e3,
                    g_connectionSeconds / g_blockingSeconds);
    }
    return 0;
}
