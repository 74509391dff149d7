#pragma once

#include "ConnectionLimits.hpp"

#include <httplib.h>

namespace Sink {

/// An HTTP server that no connection can hold for long: a request must arrive whole within a size and a time,
/// and an idle connection is closed after a while. cpp-httplib on its own bounds only each single read, so a
/// client sending a byte every few seconds holds a worker for ever, and a handful of such clients hold them
/// all; and it reads a body of any announced length into memory. A request refused for its size, or one that
/// could not be read, ends its connection. The server keeps the pre-routing handler and the logger for this.
class GuardedHttpServer : public httplib::Server {
public:
    explicit GuardedHttpServer(ConnectionLimits limits);

    const ConnectionLimits& Limits() const { return _limits; }

    /// cpp-httplib listens with a backlog of 5, so a burst of connections (the game's, a test's) finds the queue
    /// full while the accepting thread waits for the processor, and the extra ones are retried a second
    /// later. Call after binding.
    void WidenBacklog();

    /// Called from a handler: the connection closes once the current answer is written, without reading
    /// what is left of the request.
    static void CloseAfterAnswer();

private:
    bool process_and_close_socket(socket_t sock) override;

    ConnectionLimits _limits;
};

} // namespace Sink
