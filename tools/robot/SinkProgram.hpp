#pragma once

#include "robot/ChildProcess.hpp"

#include <filesystem>
#include <memory>
#include <string>

namespace E2E {

/// The fenceline-sink program on a free loopback port, writing every request it receives to a file.
class SinkProgram {
public:
    /// Starts it with its console and records in `folder`; throws std::runtime_error when it does not start
    /// listening within ten seconds.
    SinkProgram(const std::filesystem::path& program, const std::filesystem::path& folder);
    ~SinkProgram();
    SinkProgram(const SinkProgram&) = delete;
    SinkProgram& operator=(const SinkProgram&) = delete;

    /// "http://127.0.0.1:PORT"
    const std::string& BaseUrl() const { return _baseUrl; }
    const std::filesystem::path& Records() const { return _records; }
    /// Stops it as Ctrl-C does and waits for it; what it ended with.
    ProcessEnd Stop();

private:
    std::filesystem::path _records;
    std::filesystem::path _console;
    std::unique_ptr<ChildProcess> _process;
    std::string _baseUrl;
};

} // namespace E2E
