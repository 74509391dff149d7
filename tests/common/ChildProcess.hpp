#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace TestCommon {

/// What a child process is started with.
struct ChildOptions {
    std::vector<std::string> argv;  ///< argv[0] is looked up in PATH when it has no slash
    /// Changes to the test's environment: a value sets the variable, nullopt removes it.
    std::map<std::string, std::optional<std::string>> environment;
    std::filesystem::path output;  ///< stdout and stderr together; empty: discarded
    int passAsDescriptor3 = -1;    ///< a descriptor of ours the child gets as its descriptor 3
};

/// A process a test started. It is stopped by its id (SIGTERM, then SIGKILL when it does not go) when the
/// object dies, so a failing test leaves nothing running; and should the test process itself be killed,
/// the kernel ends the child too.
class ChildProcess {
public:
    /// Raises std::runtime_error when the program cannot be started.
    explicit ChildProcess(const ChildOptions& options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return _pid; }
    bool Running();
    /// The exit code once it ended within `timeout` (128 + the signal when a signal ended it); nullopt while
    /// it still runs.
    std::optional<int> Wait(std::chrono::milliseconds timeout);
    /// Asks it to end (SIGTERM), kills it after `grace`; returns its exit code.
    int Stop(std::chrono::milliseconds grace = std::chrono::seconds(5));
    /// What it wrote so far (empty when the output was discarded).
    std::string Output() const;

private:
    pid_t _pid = -1;
    std::optional<int> _exitCode;
    std::filesystem::path _output;
};

struct ProgramResult {
    int exitCode = -1;   ///< -1 when it had to be killed at the time limit
    std::string output;  ///< stdout and stderr together
};

/// Runs a program to its end, killed after `timeout`.
ProgramResult RunProgram(const ChildOptions& options, std::chrono::milliseconds timeout = std::chrono::seconds(60));

/// Whether a program of that name is in PATH (or is an executable path).
bool HasProgram(const std::string& name);

} // namespace TestCommon
