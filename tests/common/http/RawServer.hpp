#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace TestCommon {

/// One accepted connection of a RawServer, served on a thread of its own. Every call gives up once the
/// peer has gone or the server is stopping, so a behaviour never outlives Stop().
class RawConnection {
public:
    explicit RawConnection(int socket, const std::atomic<bool>& stopping, std::atomic<std::uint64_t>& written)
        : _socket(socket), _stopping(stopping), _written(written)
    {
    }

    /// Reads one request: the head up to the blank line, then as many body bytes as its Content-Length
    /// announces. False when the peer closes first or the server stops.
    bool ReadRequest();
    /// The head of the last request read (request line and header lines).
    const std::string& RequestHead() const { return _head; }
    /// Writes every byte; false once the peer has gone or the server stops.
    bool Write(std::string_view bytes);
    /// Sleeps, waking early when the server stops; false when it stopped.
    bool Pause(std::chrono::milliseconds duration) const;
    /// Waits until the peer closes the connection or the server stops, reading and dropping what comes.
    void HoldOpen();
    bool Stopping() const { return _stopping; }

private:
    bool WaitFor(short events) const;
    /// Appends what the next read brings to the buffer; false when the peer closed or the server stops.
    bool ReadMore();

    int _socket;
    const std::atomic<bool>& _stopping;
    std::atomic<std::uint64_t>& _written;
    std::string _buffer;
    std::string _head;
};

/// A TCP server on 127.0.0.1 that speaks no HTTP of its own: each connection runs the behaviour given, which
/// writes whatever bytes it likes, as slowly as it likes. For servers that misbehave in ways a real HTTP
/// server library will not: answers that never come, trickle, never end, or are not HTTP at all.
class RawServer {
public:
    using Behaviour = std::function<void(RawConnection&)>;

    /// Listens at once; connections are accepted from then on.
    explicit RawServer(Behaviour behaviour);
    /// Stops.
    ~RawServer();
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    int Port() const { return _port; }
    std::string Url(std::string_view pathAndQuery) const;
    std::size_t ConnectionCount() const { return _connections; }
    /// Bytes the behaviours handed to the kernel, over every connection.
    std::uint64_t BytesWritten() const { return _written; }
    /// Ends every connection and joins the threads; safe to call more than once.
    void Stop();

private:
    void AcceptLoop();

    Behaviour _behaviour;
    int _listener = -1;
    int _port = 0;
    std::atomic<bool> _stopping{false};
    std::atomic<std::size_t> _connections{0};
    std::atomic<std::uint64_t> _written{0};
    std::mutex _mutex;
    std::list<std::thread> _workers;
    std::list<int> _sockets;
    std::thread _acceptor;
};

/// Canned misbehaviours. Each reads the request first, as a real server would.
namespace RawBehaviours {

/// Reads the request and never answers, holding the connection open.
RawServer::Behaviour NeverAnswer();
/// Sends the text one byte at a time with a pause after each.
RawServer::Behaviour Trickle(std::string text, std::chrono::milliseconds pause);
/// A 200 answer whose chunked body never ends.
RawServer::Behaviour EndlessChunkedBody();
/// A 200 answer announcing `length` bytes of body, then sending filler as fast as the peer takes it.
RawServer::Behaviour AnnouncedBody(std::uint64_t length);
/// Bytes that are not HTTP at all, then the connection closes.
RawServer::Behaviour Garbage();

} // namespace RawBehaviours

} // namespace TestCommon
