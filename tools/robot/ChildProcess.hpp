#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace E2E {

struct ProcessEnd {
    bool timedOut = false;  ///< it outlived its time and was killed
    int exitCode = -1;      ///< when it exited
    int signal = 0;         ///< when a signal ended it
    bool Succeeded() const { return !timedOut && signal == 0 && exitCode == 0; }
    std::string Describe() const;
};

/// A program run as a child, its stdout and stderr in one file, the environment of this process with
/// `environment` laid over it. The child is killed (by its id) when the object goes while it still runs.
class ChildProcess {
public:
    /// Throws std::runtime_error when the program cannot be started.
    ChildProcess(std::vector<std::string> argv, const std::map<std::string, std::string>& environment,
                 const std::filesystem::path& outputFile);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Id() const { return _pid; }
    void Signal(int signal) const;
    /// Waits until the child ends; after `limit` it is killed and the end says so.
    ProcessEnd Wait(std::chrono::milliseconds limit);
    /// How the child ended, without waiting; nullopt while it runs. Once it returned an end, the child is gone.
    std::optional<ProcessEnd> Poll();

private:
    pid_t _pid = 0;
};

} // namespace E2E
