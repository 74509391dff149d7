#include "common/TempDir.hpp"
#include "common/TestPaths.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

/// The built fenceline-sink run as a child process, its standard output read through a pipe.
class SinkProcess {
public:
    explicit SinkProcess(std::vector<std::string> args)
    {
        std::string program = (TestCommon::BinaryDir() / "tools" / "sink" / "fenceline-sink").string();
        args.insert(args.begin(), program);
        std::vector<char*> argv;
        for (auto& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        int out[2];
        if (pipe(out) != 0) {
            throw std::runtime_error("pipe failed");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        int spawned = posix_spawn(&_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        _out = out[0];
        if (spawned != 0) {
            close(_out);
            throw std::runtime_error("cannot start " + program);
        }
    }
    ~SinkProcess()
    {
        if (_pid > 0) {
            kill(_pid, SIGKILL);
            waitpid(_pid, nullptr, 0);
        }
        close(_out);
    }

    /// The next line of output, waiting at most ten seconds for it; empty at the end of output.
    std::string ReadLine()
    {
        while (_buffer.find('\n') == std::string::npos) {
            pollfd fd{_out, POLLIN, 0};
            if (poll(&fd, 1, 10'000) <= 0) {
                return {};
            }
            char chunk[512];
            ssize_t got = read(_out, chunk, sizeof chunk);
            if (got <= 0) {
                std::string rest = std::move(_buffer);
                _buffer.clear();
                return rest;
            }
            _buffer.append(chunk, static_cast<std::size_t>(got));
        }
        std::size_t end = _buffer.find('\n');
        std::string line = _buffer.substr(0, end);
        _buffer.erase(0, end + 1);
        return line;
    }

    void Signal(int signal) const { kill(_pid, signal); }
    /// Waits for the process to end; its exit code.
    int Wait()
    {
        int status = 0;
        waitpid(_pid, &status, 0);
        _pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t _pid = -1;
    int _out = -1;
    std::string _buffer;
};

TEST(SinkProgramTest, HelpAndBadFlags)
{
    SinkProcess help({"--help"});
    EXPECT_EQ(help.ReadLine(), "Usage: fenceline-sink [--port N] [--out FILE] [--fail-every N] [--settings FILE]");
    EXPECT_EQ(help.Wait(), 0);

    SinkProcess bad({"--fail-every", "none"});
    EXPECT_EQ(bad.ReadLine(), "fenceline-sink: --fail-every needs a whole number from 1 to 1000000000, got \"none\"");
    EXPECT_EQ(bad.Wait(), 2);

    SinkProcess noSettings({"--settings", "/nonexistent/BuildSettings.json"});
    EXPECT_NE(noSettings.ReadLine().find("cannot be read"), std::string::npos);
    EXPECT_EQ(noSettings.Wait(), 1);
}

TEST(SinkProgramTest, ServesRecordsAndStopsOnSigterm)
{
    TestCommon::TempDir dir;
    SinkProcess sink({"--port", "0", "--out", (dir / "lines.jsonl").string(), "--fail-every", "2"});
    std::string listening = sink.ReadLine();
    const std::string prefix = "fenceline-sink listening on http://127.0.0.1:";
    ASSERT_TRUE(listening.starts_with(prefix)) << listening;
    int port = std::stoi(listening.substr(prefix.size()));

    httplib::Client client("127.0.0.1", port);
    httplib::Headers headers{{"charset", "utf-8"}};
    auto first = client.Post("/event", headers, R"([{"type":"t","project":"p","v":"2"}])", "text/plain; charset=utf-8");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 200);
    auto second = client.Post("/addlog?project=p&type=exception&v=2", "text", "text/plain; charset=utf-8");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->status, 500);
    EXPECT_EQ(sink.ReadLine(), "#1 POST /event event t -> 200");
    EXPECT_EQ(sink.ReadLine(), "#2 POST /addlog log-v2 exception -> 500 (injected failure)");

    sink.Signal(SIGTERM);
    EXPECT_EQ(sink.ReadLine(), "fenceline-sink stopped after 2 requests");
    EXPECT_EQ(sink.Wait(), 0);

    std::ifstream in(dir / "lines.jsonl");
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(nlohmann::json::parse(line));
    }
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["event"]["type"], "t");
    EXPECT_EQ(lines[1]["injectedFailure"], true);
}

} // namespace
