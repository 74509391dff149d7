#pragma once

#include <chrono>
#include <cstddef>

namespace Sink {

/// What one client may take of the sink's HTTP server.
struct ConnectionLimits {
    /// Bytes of a request's body; a longer one is answered 413 and its connection closed, and no more than
    /// this is ever held.
    std::size_t maxBodyBytes = 1024 * 1024;
    /// Bytes of a request's line and headers together.
    std::size_t maxHeadBytes = 64 * 1024;
    /// From the first byte of a request to its last.
    std::chrono::milliseconds requestReadTime{10'000};
    /// How long an open connection may wait for its next request.
    std::chrono::milliseconds idleTime{5'000};
    /// Requests served over one connection before it is closed.
    std::size_t requestsPerConnection = 100;
    /// Connections served at once; further ones wait for a free worker.
    std::size_t workers = 64;
};

} // namespace Sink
