/*
 * Measures whole runs of the game while its statistics and log endpoints refuse, stay silent or
 * send far too much. RunGame starts the program under a time limit and records exit code,
 * duration, peak memory and console text. Each test case makes a baseline run against a refusing
 * port first and then the run against its hostile server, and compares the two. That order
 * matters, because the peak memory is a running maximum over the children of this test process.
 */
#include "common/TempDir.hpp"
#include "common/http/LoopbackServer.hpp"
#include "common/http/RawServer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

// The real program with its statistics and remote-log endpoints pointed at servers that misbehave: the run
// must end as usual, its exit may wait out the two-second grace at most, and its memory must not grow with
// what the servers send.

namespace {

using Clock = std::chrono::steady_clock;
namespace RawBehaviours = TestCommon::RawBehaviours;

struct GameOutcome {
    int exitCode = -1;
    Clock::duration took{};
    /// The largest resident size any program started by this test so far reached.
    long peakResidentKib = 0;
    std::string output;
};

GameOutcome RunGame(const std::string& endpoint, const TestCommon::TempDir& work, const std::string& name)
{
    // Data dir and log carry the run's name, so the baseline and the hostile run each start
    // without stored preferences and keep their own console text.
    const std::string data = (work / ("data-" + name)).string();
    const std::string log = (work / (name + ".log")).string();
    // Ends a hung game after 60 seconds, so the waitpid below returns; the failed exit code then
    // shows it.
    std::vector<std::string> argv = {"/usr/bin/timeout", "--kill-after=5", "60", FENCELINE_GAME, "--headless",
                                     "--frames", "60", "--data-dir", data};
    std::vector<char*> args;
    for (std::string& arg : argv) {
        args.push_back(arg.data());
    }
    args.push_back(nullptr);
    std::vector<std::string> variables = {"FENCELINE_STATS_URL=" + endpoint + "/event",
                                          "FENCELINE_FLOGS_URL=" + endpoint + "/addlog", "LC_ALL=en_US.UTF-8"};
    // The inherited variables follow without the three set above, so that no name appears twice in
    // the child's environment.
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (!entry.starts_with("FENCELINE_STATS_URL=") && !entry.starts_with("FENCELINE_FLOGS_URL=") &&
            !entry.starts_with("LC_ALL=")) {
            variables.push_back(entry);
        }
    }
    std::vector<char*> env;
    for (std::string& entry : variables) {
        env.push_back(entry.data());
    }
    env.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    GameOutcome run;
    const auto started = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv.front().c_str(), &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        run.output = "could not start the game";
        return run;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Taken right after the child is reaped, so that reading the log does not count as running
    // time.
    run.took = Clock::now() - started;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    rusage usage{};
    // RUSAGE_CHILDREN covers children that were waited for and the descendants they waited for in
    // turn, which is how the game below timeout is counted. Linux gives ru_maxrss in KiB, as the
    // largest single process and not as a sum.
    getrusage(RUSAGE_CHILDREN, &usage);
    run.peakResidentKib = usage.ru_maxrss;
    std::ifstream in(log);
    std::ostringstream text;
    text << in.rdbuf();
    run.output = text.str();
    return run;
}

struct HostileRun {
    const char* name;
    // A factory and not a finished behaviour: the server's conduct is made inside the test that
    // uses it, not when the parameters are listed.
    std::function<TestCommon::RawServer::Behaviour()> behaviour;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in its messages instead
// of the raw bytes of the struct.
void PrintTo(const HostileRun& hostile, std::ostream* out)
{
    *out << hostile.name;
}

class HostileNetworkRun : public ::testing::TestWithParam<HostileRun> {
protected:
    TestCommon::TempDir work{"fenceline-hostile"};
};

TEST_P(HostileNetworkRun, EndsAsUsualWithinTheGraceAndBoundedMemory)
{
    // The same run against an endpoint that refuses at once: what the program needs without any waiting.
    TestCommon::RefusingPort refusing;
    // Has to run first: the recorded peak never falls, so whatever the second run shows above this
    // value was reached by the second run.
    const GameOutcome baseline = RunGame(refusing.Url(""), work, "baseline");
    ASSERT_EQ(baseline.exitCode, 0) << baseline.output;

    TestCommon::RawServer server(GetParam().behaviour());
    const GameOutcome hostile = RunGame(server.Url(""), work, GetParam().name);
    std::cout << GetParam().name << ": run " << std::chrono::duration_cast<std::chrono::milliseconds>(hostile.took).count()
              << " ms (baseline " << std::chrono::duration_cast<std::chrono::milliseconds>(baseline.took).count()
              << " ms), peak resident " << hostile.peakResidentKib / 1024 << " MiB (baseline "
              << baseline.peakResidentKib / 1024 << " MiB), server wrote " << server.BytesWritten() << " bytes\n";

    EXPECT_EQ(hostile.exitCode, 0) << hostile.output;
    // The exit waits at most two seconds for requests in flight; the rest is the margin of a busy machine.
    EXPECT_LT(hostile.took, baseline.took + std::chrono::milliseconds(2000 + 1000)) << hostile.output;
    // The allowance is 64 MiB in KiB: with a baseline of 100 MiB the hostile run must stay below
    // 164 MiB, far less than the gigabyte one of the servers announces.
    EXPECT_LT(hostile.peakResidentKib, baseline.peakResidentKib + 64 * 1024) << hostile.output;
}

// The names become part of the test names, where GoogleTest takes only letters, digits and
// underscores, and they also name the data dir and log of the run.
INSTANTIATE_TEST_SUITE_P(
    Endpoints, HostileNetworkRun,
    ::testing::Values(HostileRun{"NeverAnswering", [] { return RawBehaviours::NeverAnswer(); }},
                      HostileRun{"EndlessBody", [] { return RawBehaviours::EndlessChunkedBody(); }},
                      HostileRun{"GigabyteAnnounced", [] { return RawBehaviours::AnnouncedBody(1ull << 30); }},
                      HostileRun{"NotHttp", [] { return RawBehaviours::Garbage(); }}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

} // namespace
