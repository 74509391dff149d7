#include "statistics/StatsEventSender.hpp"

#include "common/ConsoleCapture.hpp"
#include "common/http/LoopbackServer.hpp"
#include "common/http/RawServer.hpp"
#include "core/analytics/QuillAnalyticsEvent.hpp"
#include "core/tasks/QuillTask.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/web/WebRequestSystem.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The game's statistics and remote-log clients, as the game assembles them (one connection over the engine
// runtime's web request facility), while the runtime's frames run at the game's pace against endpoints that
// misbehave. Whatever the endpoint does, no frame may take longer than the frame budget, memory may not grow
// with what the endpoint sends, nothing may crash, and the exit must end within two seconds.

namespace {

using namespace Quillhaven::QuillCore;
using QuillTasks::QuillTaskStatus;
using Statistics::StatsEventSender;
using TestCommon::LoopbackServer;
using TestCommon::RawServer;
namespace RawBehaviours = TestCommon::RawBehaviours;
using Clock = std::chrono::steady_clock;

constexpr auto FrameInterval = std::chrono::microseconds(16667);
// A frame that does nothing but poll the facility takes well under a millisecond, even under the sanitizers;
// the budget of one 60 Hz frame, rounded down, leaves room for a busy test machine.
constexpr auto FrameBudget = std::chrono::milliseconds(16);

/// How often the system has taken the processor from this thread.
long InvoluntarySwitches()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nivcsw;
}
// Runtime::Shutdown ends the web facility's grace of two seconds, then drops what is left and saves the
// preferences; the margin covers those last steps and the scheduler's wake-up.
constexpr auto ExitLimit = std::chrono::milliseconds(2000 + 100);
// Far below what a single unbounded answer reaches in the time a case runs (hundreds of megabytes), and above
// what the allocator and the sanitizers' bookkeeping add on their own.
constexpr std::int64_t MemoryGrowthLimit = 48ll * 1024 * 1024;

std::int64_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0;
    std::int64_t resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

/// The servers behind one hostile endpoint, and where the game is pointed.
struct Endpoint {
    std::unique_ptr<RawServer> raw;
    std::unique_ptr<LoopbackServer> http;
    /// Where the endpoint's answers point: it must never hear from the game.
    std::unique_ptr<LoopbackServer> elsewhere;
    std::unique_ptr<TestCommon::RefusingPort> refusing;
    std::string baseUrl;
    /// For servers that recover: errors until the test says the burst is over.
    std::atomic<bool> recovered{false};
};

enum class Outcome {
    /// Every request fails soon, with nothing delivered.
    Fails,
    /// The requests are still waiting when the game exits.
    Hangs,
    /// The first requests fail; those sent after them are delivered.
    Recovers,
};

struct HostileCase {
    const char* name;
    std::function<void(Endpoint&)> start;
    Outcome outcome;
};

void PrintTo(const HostileCase& hostile, std::ostream* out)
{
    *out << hostile.name;
}

void Raw(Endpoint& endpoint, RawServer::Behaviour behaviour)
{
    endpoint.raw = std::make_unique<RawServer>(std::move(behaviour));
    endpoint.baseUrl = endpoint.raw->Url("");
}

/// A real HTTP server answering every POST with `answer`.
void Http(Endpoint& endpoint, std::function<void(Endpoint&, const httplib::Request&, httplib::Response&)> answer,
          TestCommon::LoopbackServerSettings settings = {})
{
    endpoint.http = std::make_unique<LoopbackServer>(settings);
    endpoint.http->Routes().Post(".*", [&endpoint, answer](const httplib::Request& req, httplib::Response& res) {
        answer(endpoint, req, res);
    });
    // A GET is always answered with what the services answer to a good POST, so that a POST turned into a GET
    // on the way would pass for delivered.
    endpoint.http->Routes().Get(".*", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("success", "text/plain");
    });
    endpoint.http->Start();
    endpoint.baseUrl = endpoint.http->BaseUrl();
}

/// Redirects every POST with `status` to `target(endpoint, path)`; a bystander server is started first so the
/// target can name it.
void Redirecting(Endpoint& endpoint, int status, std::function<std::string(const Endpoint&, const std::string&)> target,
                 bool bystanderTls = false)
{
    endpoint.elsewhere = std::make_unique<LoopbackServer>(TestCommon::LoopbackServerSettings{.Tls = bystanderTls});
    endpoint.elsewhere->Routes().Post(".*", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("success", "text/plain");
    });
    endpoint.elsewhere->Routes().Get(".*", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("success", "text/plain");
    });
    endpoint.elsewhere->Start();
    Http(endpoint, [status, target](Endpoint& self, const httplib::Request& req, httplib::Response& res) {
        res.status = status;
        res.set_header("Location", target(self, req.path));
    });
}

const HostileCase Cases[] = {
    {"Refused",
     [](Endpoint& e) {
         e.refusing = std::make_unique<TestCommon::RefusingPort>();
         e.baseUrl = e.refusing->Url("");
     },
     Outcome::Fails},
    {"NeverAnswering", [](Endpoint& e) { Raw(e, RawBehaviours::NeverAnswer()); }, Outcome::Hangs},
    {"OneByteASecond",
     [](Endpoint& e) {
         Raw(e, RawBehaviours::Trickle("HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\nsuccess", std::chrono::seconds(1)));
     },
     Outcome::Hangs},
    {"EndlessBody", [](Endpoint& e) { Raw(e, RawBehaviours::EndlessChunkedBody()); }, Outcome::Fails},
    {"GigabyteAnnounced", [](Endpoint& e) { Raw(e, RawBehaviours::AnnouncedBody(1ull << 30)); }, Outcome::Fails},
    {"NotHttp", [](Endpoint& e) { Raw(e, RawBehaviours::Garbage()); }, Outcome::Fails},
    {"RedirectLoop",
     [](Endpoint& e) {
         Redirecting(e, 307, [](const Endpoint& self, const std::string& path) { return self.http->Url(path); });
     },
     Outcome::Fails},
    {"Redirect307ToAnotherHost",
     [](Endpoint& e) {
         Redirecting(e, 307, [](const Endpoint& self, const std::string& path) { return self.elsewhere->Url(path); });
     },
     Outcome::Fails},
    {"Redirect302ToAnotherHost",
     [](Endpoint& e) {
         Redirecting(e, 302, [](const Endpoint& self, const std::string& path) { return self.elsewhere->Url(path); });
     },
     Outcome::Fails},
    {"Redirect307ToAnotherScheme",
     [](Endpoint& e) {
         Redirecting(
             e, 307, [](const Endpoint& self, const std::string& path) { return self.elsewhere->Url(path); }, true);
     },
     Outcome::Fails},
    {"Redirect302ToItself",
     [](Endpoint& e) {
         Redirecting(e, 302, [](const Endpoint& self, const std::string&) { return self.http->Url("/landing"); });
     },
     Outcome::Fails},
    {"ServerErrorBurst",
     [](Endpoint& e) {
         Http(e, [](Endpoint& self, const httplib::Request&, httplib::Response& res) {
             if (!self.recovered) {
                 res.status = 503;
                 res.set_content("Service Unavailable", "text/plain");
             } else {
                 res.set_content("success", "text/plain");
             }
         });
     },
     Outcome::Recovers},
    {"SelfSignedCertificate",
     [](Endpoint& e) {
         Http(
             e, [](Endpoint&, const httplib::Request&, httplib::Response& res) { res.set_content("success", "text/plain"); },
             TestCommon::LoopbackServerSettings{.Tls = true});
     },
     Outcome::Fails},
};

/// One wave of the game's traffic: an event and a remote log.
struct Wave {
    QuillTasks::QuillTaskPtr<> event;
    QuillTasks::QuillTaskPtr<> log;

    bool Settled() const { return event->Status() != QuillTaskStatus::Pending && log->Status() != QuillTaskStatus::Pending; }
};

class HostileNetworkTest : public ::testing::TestWithParam<HostileCase> {
protected:
    HostileNetworkTest()
    {
        GetParam().start(endpoint);
        runtime.AddSystem(web);
        Statistics::StatsEventSenderSettings settings;
        settings.projectName = "fenceline";
        settings.statsEndpoint = endpoint.baseUrl + "/event";
        settings.flogsEndpoint = endpoint.baseUrl + "/addlog";
        settings.applicationVersion = "0.1.0";
        settings.deviceUniqueIdentifier = "device-42";
        settings.advertiserIdentifier = "advertiser-7";
        settings.campaignName = "Unknown";
        settings.regDate = Utils::DateTime(2024, 5, 1, 12, 0, 0, Utils::DateTimeKind::Utc);
        settings.now = settings.regDate;
        sender = std::make_unique<StatsEventSender>(settings);
    }

    Wave Send()
    {
        return {sender->AnaliticsManager().SendEvent(std::make_shared<AnalyticsSystem::QuillAnalyticsEvent>("level_start")),
                sender->Flogs()->Send("info", "hostile network case")};
    }

    /// Runs frames at the game's pace until `done` holds (but at least `least`) or `most` has passed,
    /// timing each frame and sampling the resident memory.
    void RunFrames(const std::function<bool()>& done, Clock::duration least, Clock::duration most)
    {
        const auto start = Clock::now();
        auto next = start;
        while (true) {
            const auto frameStart = Clock::now();
            const long preemptedBefore = InvoluntarySwitches();
            runtime.Step(1.0 / 60.0);
            const auto frameTime = Clock::now() - frameStart;
            // A frame the system took the processor from says nothing about the game blocking: the machine
            // is busy (tests run side by side). Only a frame that ran, or waited, on its own counts.
            if (InvoluntarySwitches() == preemptedBefore) {
                slowestFrame = std::max(slowestFrame, frameTime);
            } else {
                ++preemptedFrames;
            }
            ++frames;
            peakResident = std::max(peakResident, ResidentBytes());
            const auto elapsed = Clock::now() - start;
            if ((elapsed >= least && done()) || elapsed >= most) {
                return;
            }
            next += FrameInterval;
            std::this_thread::sleep_until(next);
        }
    }

    Endpoint endpoint;
    TestCommon::ConsoleCapture console;
    std::shared_ptr<Engine::Web::WebRequestSystem> web = std::make_shared<Engine::Web::WebRequestSystem>();
    Engine::Runtime runtime;
    std::unique_ptr<StatsEventSender> sender;
    Clock::duration slowestFrame{};
    int frames = 0;
    int preemptedFrames = 0;
    std::int64_t peakResident = 0;
};

std::string Milliseconds(Clock::duration duration)
{
    return std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(duration).count() / 1000.0) + " ms";
}

TEST_P(HostileNetworkTest, TheGameKeepsItsFramesItsMemoryAndItsExit)
{
    const Outcome outcome = GetParam().outcome;
    const std::int64_t residentBefore = ResidentBytes();
    peakResident = residentBefore;

    Wave first = Send();
    // Requests that hang are given a while before the exit; the others run until they are settled.
    const Clock::duration most = outcome == Outcome::Hangs ? std::chrono::milliseconds(600) : std::chrono::seconds(3);
    RunFrames([&] { return first.Settled() && web->InFlightCount() == 0; }, std::chrono::milliseconds(300), most);
    std::optional<Wave> second;
    if (outcome == Outcome::Recovers) {
        endpoint.recovered = true;
        second = Send();
        RunFrames([&] { return second->Settled() && web->InFlightCount() == 0; }, {}, std::chrono::seconds(3));
    }

    const std::size_t messagesBeforeExit = console.All().size();
    const auto exitStart = Clock::now();
    runtime.Shutdown();
    const auto exitTime = Clock::now() - exitStart;
    const std::size_t exitMessages = console.All().size() - messagesBeforeExit;

    RecordProperty("frames", frames);
    RecordProperty("slowest_frame", Milliseconds(slowestFrame));
    RecordProperty("memory_growth_kib", static_cast<int>((peakResident - residentBefore) / 1024));
    RecordProperty("exit", Milliseconds(exitTime));
    std::cout << GetParam().name << ": " << frames << " frames (" << preemptedFrames << " preempted), slowest " << Milliseconds(slowestFrame)
              << ", memory +" << (peakResident - residentBefore) / 1024 << " KiB, exit " << Milliseconds(exitTime)
              << (endpoint.raw ? ", server wrote " + std::to_string(endpoint.raw->BytesWritten()) + " bytes" : "")
              << "\n";

    EXPECT_LT(slowestFrame, FrameBudget);
    EXPECT_GE(frames - preemptedFrames, 5) << "too few frames ran undisturbed to judge the frame time";
    EXPECT_LT(peakResident - residentBefore, MemoryGrowthLimit);
    EXPECT_LT(exitTime, ExitLimit);
    EXPECT_LE(exitMessages, 2u) << "the exit must not flood the log";
    EXPECT_EQ(web->InFlightCount(), 0u);

    switch (outcome) {
    case Outcome::Fails:
        EXPECT_EQ(first.event->Status(), QuillTaskStatus::Rejected);
        EXPECT_EQ(first.log->Status(), QuillTaskStatus::Rejected);
        break;
    case Outcome::Hangs:
        EXPECT_EQ(first.event->Status(), QuillTaskStatus::Pending);
        EXPECT_EQ(first.log->Status(), QuillTaskStatus::Pending);
        break;
    case Outcome::Recovers:
        EXPECT_EQ(first.event->Status(), QuillTaskStatus::Rejected);
        EXPECT_EQ(first.log->Status(), QuillTaskStatus::Rejected);
        EXPECT_EQ(second->event->Status(), QuillTaskStatus::Resolved);
        EXPECT_EQ(second->log->Status(), QuillTaskStatus::Resolved);
        break;
    }
    if (endpoint.elsewhere) {
        EXPECT_EQ(endpoint.elsewhere->RequestCount(), 0u) << "a redirect carried the game's data to another origin";
    }
    if (GetParam().outcome == Outcome::Fails && endpoint.http && endpoint.http->CertificatePem().size() > 0) {
        EXPECT_EQ(endpoint.http->RequestCount(), 0u) << "nothing is sent to a server whose certificate fails";
    }
}

INSTANTIATE_TEST_SUITE_P(Endpoints, HostileNetworkTest, ::testing::ValuesIn(Cases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

} // namespace
