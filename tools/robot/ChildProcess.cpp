/*
 * Starts a program with posix_spawn and collects its end through waitpid. The process id is the
 * whole state: it is positive while the child has still to be collected and 0 afterwards. Wait and
 * Poll set it to 0 when they report an end, after which both throw, while Signal and the
 * destructor do nothing.
 */
#include "robot/ChildProcess.hpp"

#include <csignal>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace E2E {

namespace {

std::vector<std::string> EnvironmentWith(const std::map<std::string, std::string>& environment)
{
    std::vector<std::string> entries;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        // An inherited entry is dropped when its name is overridden, so the child does not see two
        // values for one name. The overrides follow below.
        if (environment.count(entry.substr(0, entry.find('='))) == 0) {
            entries.push_back(std::move(entry));
        }
    }
    for (const auto& [name, value] : environment) {
        entries.push_back(name + "=" + value);
    }
    return entries;
}

// The pointers lead into the given strings, so these must stay alive and unchanged while the
// result is used. The closing null marks the end of the array for posix_spawn.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

ProcessEnd EndOf(int status)
{
    ProcessEnd end;
    if (WIFEXITED(status)) {
        end.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        end.signal = WTERMSIG(status);
    }
    return end;
}

} // namespace

std::string ProcessEnd::Describe() const
{
    // Tested first because an end made by a timeout keeps the default numbers and would otherwise
    // read as "exit code -1".
    if (timedOut) {
        return "killed after running too long";
    }
    if (signal != 0) {
        return "ended by signal " + std::to_string(signal);
    }
    return "exit code " + std::to_string(exitCode);
}

ChildProcess::ChildProcess(std::vector<std::string> argv, const std::map<std::string, std::string>& environment,
                           const std::filesystem::path& outputFile)
{
    if (argv.empty()) {
        throw std::runtime_error("no program to start");
    }
    std::vector<std::string> envTexts = EnvironmentWith(environment);
    std::vector<char*> args = Pointers(argv);
    std::vector<char*> env = Pointers(envTexts);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The order matters: descriptor 1 is opened on the file, then 2 is made a copy of it. Sharing
    // one open file gives both streams one write position, so they do not overwrite each other.
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // posix_spawn does not search PATH, so the first argument must be a path to the program. It
    // returns the error number directly, which is why strerror gets the result and not errno.
    const int spawned = posix_spawn(&_pid, argv.front().c_str(), &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        _pid = 0;
        throw std::runtime_error("cannot start " + argv.front() + ": " + std::strerror(spawned));
    }
}

ChildProcess::~ChildProcess()
{
    if (_pid > 0) {
        kill(_pid, SIGKILL);
        // Collecting the killed child keeps it from staying behind as a zombie.
        waitpid(_pid, nullptr, 0);
    }
}

void ChildProcess::Signal(int signal) const
{
    // Once a child has been collected the system may give its id to another process, so no signal
    // may go out then.
    if (_pid > 0) {
        kill(_pid, signal);
    }
}

ProcessEnd ChildProcess::Wait(std::chrono::milliseconds limit)
{
    if (_pid <= 0) {
        throw std::logic_error("the child process was already waited for");
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    // The child is asked before the clock, so one that has already ended reports its real end even
    // with a limit of 0. The 10 ms sleep between rounds means the limit can be overrun slightly.
    while (waitpid(_pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(_pid, SIGKILL);
            waitpid(_pid, &status, 0);
            _pid = 0;
            ProcessEnd end;
            end.timedOut = true;
            return end;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    _pid = 0;
    return EndOf(status);
}

std::optional<ProcessEnd> ChildProcess::Poll()
{
    if (_pid <= 0) {
        throw std::logic_error("the child process was already waited for");
    }
    int status = 0;
    if (waitpid(_pid, &status, WNOHANG) == 0) {
        return std::nullopt;
    }
    _pid = 0;
    return EndOf(status);
}

} // namespace E2E
