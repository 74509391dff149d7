#pragma once

#include "ConnectionLimits.hpp"
#include "WireCheck.hpp"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace Sink {

class GuardedHttpServer;

struct SinkServerSettings {
    /// 0: a free port, chosen when the server binds.
    int port = 0;
    /// Every request is appended to this file as one JSON line (flushed at once).
    std::optional<std::filesystem::path> out;
    /// Answer every Nth request (counting all requests from 1) with 500; 0 never.
    int failEvery = 0;
    /// Receives the one-line summary of every request; empty: nothing is printed.
    std::function<void(const std::string&)> printLine;
    /// What one client may take: a request that is too large or too slow is cut off with its connection.
    ConnectionLimits limits;
};

/// The local stand-in for the statistics and remote-log services: an HTTP server on 127.0.0.1 that checks
/// each request against the wire format and answers as the services do (200 for a good event, "success" for
/// a good log, 400 for a malformed request, 500 for an injected failure). A request's JSON line is written
/// before it is answered, so a client holding the answer can rely on the line being in the file.
class SinkServer {
public:
    /// Binds at once; std::runtime_error when the port cannot be had or the output file cannot be opened.
    explicit SinkServer(SinkServerSettings settings);
    ~SinkServer();
    SinkServer(const SinkServer&) = delete;
    SinkServer& operator=(const SinkServer&) = delete;

    int Port() const { return _port; }
    std::string BaseUrl() const;

    /// Serves on the calling thread until Stop().
    void Run();
    /// Serves on a thread of its own; returns once it accepts connections.
    void Start();
    /// Ends Run() / the serving thread; safe from any thread and more than once.
    void Stop();

    std::uint64_t RequestCount() const;

    /// Handles one request as the server does: the check, the line, the answer. Exposed for tests.
    struct Answer {
        int status = 200;
        std::string body;
    };
    Answer Handle(const SinkRequest& request);

private:
    SinkServerSettings _settings;
    std::unique_ptr<GuardedHttpServer> _server;
    std::thread _thread;
    int _port = 0;
    mutable std::mutex _mutex;
    std::ofstream _out;
    std::uint64_t _count = 0;
};

} // namespace Sink
