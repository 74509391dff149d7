#pragma once

#include "common/TestPaths.hpp"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace SinkTest {

/// The built fenceline-sink run as a child process (with this process's environment), its standard output
/// and error read through one pipe. The process is killed when the object goes.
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
            _pid = -1;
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
    SinkProcess(const SinkProcess&) = delete;
    SinkProcess& operator=(const SinkProcess&) = delete;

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

    /// Reads the start line and returns the port it names; throws when the sink did not start.
    int ListeningPort()
    {
        const std::string prefix = "fenceline-sink listening on http://127.0.0.1:";
        std::string line = ReadLine();
        if (!line.starts_with(prefix)) {
            throw std::runtime_error("the sink did not start: " + line);
        }
        return std::stoi(line.substr(prefix.size()));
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

} // namespace SinkTest
