#include "GuardedHttpServer.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <functional>
#include <string>

namespace Sink {

namespace {

using Clock = std::chrono::steady_clock;

/// Waits are cut into slices this long, so that a stopping server is noticed soon.
constexpr auto Slice = std::chrono::milliseconds(100);
constexpr auto WriteTime = std::chrono::seconds(5);
constexpr auto LingerTime = std::chrono::milliseconds(500);
constexpr std::size_t LingerBytes = 256 * 1024;

/// A connection's socket as cpp-httplib reads and writes it, with the limits of the request being read.
class GuardedStream : public httplib::Stream {
public:
    GuardedStream(socket_t socket, std::function<bool()> stopping) : _socket(socket), _stopping(std::move(stopping)) {}

    /// Opens the budget of the next request: its bytes and its time run from now.
    void BeginRequest(std::size_t maxBytes, std::chrono::milliseconds readTime)
    {
        _bytesLeft = maxBytes;
        _deadline = Clock::now() + readTime;
    }

    /// Waits up to `idle` for the first byte of a next request; false when none comes, the peer closes or the
    /// server stops.
    bool AwaitRequest(std::chrono::milliseconds idle)
    {
        if (!_buffer.empty()) {
            return true;
        }
        if (!Wait(POLLIN, Clock::now() + idle)) {
            return false;
        }
        char probe = 0;
        return ::recv(_socket, &probe, 1, MSG_PEEK) > 0;
    }

    /// Reads and drops what comes until the peer closes, `time` has passed or `bytes` came.
    void Drain(std::chrono::milliseconds time, std::size_t bytes)
    {
        const auto until = Clock::now() + time;
        char chunk[4096];
        ssize_t got = 0;
        while (bytes > 0 && Wait(POLLIN, until) && (got = ::recv(_socket, chunk, sizeof chunk, 0)) > 0) {
            bytes -= std::min(bytes, static_cast<std::size_t>(got));
        }
    }

    bool closeAfterAnswer = false;

    bool is_readable() const override { return !_buffer.empty() || Wait(POLLIN, _deadline); }
    bool is_writable() const override { return Wait(POLLOUT, Clock::now() + WriteTime); }

    ssize_t read(char* ptr, size_t size) override
    {
        if (_buffer.empty()) {
            if (_bytesLeft == 0 || !Wait(POLLIN, _deadline)) {
                return -1;
            }
            char chunk[4096];
            const ssize_t got = ::recv(_socket, chunk, std::min(sizeof chunk, _bytesLeft), 0);
            if (got <= 0) {
                return got;
            }
            _bytesLeft -= static_cast<std::size_t>(got);
            _buffer.assign(chunk, static_cast<std::size_t>(got));
            _offset = 0;
        }
        const std::size_t taken = std::min(size, _buffer.size() - _offset);
        std::memcpy(ptr, _buffer.data() + _offset, taken);
        _offset += taken;
        if (_offset == _buffer.size()) {
            _buffer.clear();
        }
        return static_cast<ssize_t>(taken);
    }

    ssize_t write(const char* ptr, size_t size) override
    {
        if (!is_writable()) {
            return -1;
        }
        return ::send(_socket, ptr, size, MSG_NOSIGNAL);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { Address(::getpeername, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { Address(::getsockname, ip, port); }
    socket_t socket() const override { return _socket; }

private:
    /// Polls in slices until the socket is ready, the deadline passes or the server stops.
    bool Wait(short events, Clock::time_point deadline) const
    {
        while (!_stopping()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                return false;
            }
            pollfd entry{_socket, events, 0};
            const int ready = ::poll(&entry, 1, static_cast<int>(std::min(left, Slice).count()));
            if (ready > 0) {
                return true;
            }
            if (ready < 0 && errno != EINTR) {
                return false;
            }
        }
        return false;
    }

    template <class Query>
    void Address(Query query, std::string& ip, int& port) const
    {
        sockaddr_storage address{};
        socklen_t length = sizeof(address);
        if (query(_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        char text[INET6_ADDRSTRLEN] = {};
        if (address.ss_family == AF_INET) {
            const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
            inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
            port = ntohs(v4.sin_port);
        } else if (address.ss_family == AF_INET6) {
            const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
            inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
            port = ntohs(v6.sin6_port);
        }
        ip = text;
    }

    socket_t _socket;
    std::function<bool()> _stopping;
    std::string _buffer;
    std::size_t _offset = 0;
    std::size_t _bytesLeft = 0;
    Clock::time_point _deadline = Clock::now();
};

/// The stream of the request a worker thread is serving, for handlers that want its connection closed.
thread_local GuardedStream* currentStream = nullptr;

} // namespace

GuardedHttpServer::GuardedHttpServer(ConnectionLimits limits) : _limits(limits)
{
    const std::size_t workers = std::max<std::size_t>(_limits.workers, 1);
    new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
    // Chunked bodies announce no length; cpp-httplib stops them at this many bytes (answering 413).
    set_payload_max_length(_limits.maxBodyBytes);
    // Runs before the body is read: an announced length over the limit is refused without reading any of it.
    set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        const std::string announced = req.get_header_value("Content-Length");
        if (announced.empty()) {
            return HandlerResponse::Unhandled;
        }
        std::size_t length = 0;
        const auto parsed = std::from_chars(announced.data(), announced.data() + announced.size(), length);
        if (parsed.ec == std::errc() && length <= _limits.maxBodyBytes) {
            return HandlerResponse::Unhandled;
        }
        res.status = 413;
        res.set_content("request body over " + std::to_string(_limits.maxBodyBytes) + " bytes", "text/plain");
        CloseAfterAnswer();
        return HandlerResponse::Handled;
    });
    // Answers to requests that were not read to their end: what follows on the connection is not a request.
    set_logger([](const httplib::Request&, const httplib::Response& res) {
        if (res.status == 400 || res.status == 413 || res.status == 414 || res.status == 431) {
            CloseAfterAnswer();
        }
    });
}

void GuardedHttpServer::WidenBacklog()
{
    // Listening again on a listening socket only changes its backlog.
    ::listen(svr_sock_, SOMAXCONN);
}

void GuardedHttpServer::CloseAfterAnswer()
{
    if (currentStream != nullptr) {
        currentStream->closeAfterAnswer = true;
    }
}

bool GuardedHttpServer::process_and_close_socket(socket_t sock)
{
    GuardedStream stream(sock, [this] { return svr_sock_ == INVALID_SOCKET; });
    currentStream = &stream;
    bool served = true;
    for (std::size_t count = 0; count < _limits.requestsPerConnection; ++count) {
        if (!stream.AwaitRequest(_limits.idleTime)) {
            break;
        }
        stream.BeginRequest(_limits.maxHeadBytes + _limits.maxBodyBytes, _limits.requestReadTime);
        bool peerCloses = false;
        served = process_request(stream, count + 1 == _limits.requestsPerConnection, peerCloses, nullptr);
        if (!served || peerCloses || stream.closeAfterAnswer) {
            break;
        }
    }
    currentStream = nullptr;
    // Closing with unread bytes pending resets the connection, which can destroy the answer before the
    // client reads it; so the sending side closes first and what the client still sends is dropped briefly.
    ::shutdown(sock, SHUT_WR);
    stream.Drain(LingerTime, LingerBytes);
    ::close(sock);
    return served;
}

} // namespace Sink
