/*
 * Runs a small TCP server for tests, in which the reply to a connection is whatever a callback
 * writes. One thread accepts sockets and starts a worker thread for each, and the worker hands its
 * socket to the behaviour as a RawConnection. These threads share one stop flag and wait in slices
 * of SliceMs, so that Stop() can join them soon after setting it. Descriptors stay open until
 * Stop() has joined the workers.
 */
#include "common/http/RawServer.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <charconv>
#include <stdexcept>

namespace TestCommon {

namespace {

constexpr int SliceMs = 20;

// Header names are case-insensitive, so the search runs on a lowered copy. The leading line break
// in the pattern keeps the request line from matching, and 17 is the pattern's length (2 + 15). A
// missing, unreadable or overflowing number leaves 0, meaning no body.
std::size_t ContentLength(std::string_view head)
{
    std::string lower(head);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const auto at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos) {
        return 0;
    }
    auto begin = lower.data() + at + 17;
    const auto end = lower.data() + lower.size();
    while (begin < end && *begin == ' ') {
        ++begin;
    }
    std::size_t length = 0;
    std::from_chars(begin, end, length);
    return length;
}

} // namespace

// Poll also reports a hang-up or an error as ready, so true does not promise data or room: the
// recv or send that follows tells the caller what happened.
bool RawConnection::WaitFor(short events) const
{
    while (!_stopping) {
        pollfd entry{_socket, events, 0};
        const int ready = ::poll(&entry, 1, SliceMs);
        if (ready > 0) {
            return true;
        }
        if (ready < 0 && errno != EINTR) {
            return false;
        }
    }
    return false;
}

bool RawConnection::ReadMore()
{
    if (!WaitFor(POLLIN)) {
        return false;
    }
    char chunk[4096];
    const ssize_t got = ::recv(_socket, chunk, sizeof chunk, 0);
    if (got <= 0) {
        return false;
    }
    _buffer.append(chunk, static_cast<std::size_t>(got));
    return true;
}

bool RawConnection::ReadRequest()
{
    std::size_t headEnd = std::string::npos;
    while ((headEnd = _buffer.find("\r\n\r\n")) == std::string::npos) {
        if (!ReadMore()) {
            return false;
        }
    }
    // The head keeps the line break of its last header. With a 16-byte request line (line break
    // included) and then "Content-Length: 5", headEnd is 33, so 35 bytes are kept and needed is 33
    // + 4 + 5 = 42.
    _head = _buffer.substr(0, headEnd + 2);
    const std::size_t needed = headEnd + 4 + ContentLength(_head);
    while (_buffer.size() < needed) {
        if (!ReadMore()) {
            return false;
        }
    }
    // Bytes past this request stay in the buffer for the next call.
    _buffer.erase(0, needed);
    return true;
}

bool RawConnection::Write(std::string_view bytes)
{
    while (!bytes.empty()) {
        if (!WaitFor(POLLOUT)) {
            return false;
        }
        // MSG_DONTWAIT keeps a large send from blocking past the stop flag when the peer reads
        // slowly, and MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE. After a
        // partial send the rest goes round again.
        const ssize_t sent = ::send(_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && (errno == EAGAIN || errno == EINTR)) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        _written += static_cast<std::uint64_t>(sent);
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

bool RawConnection::Pause(std::chrono::milliseconds duration) const
{
    const auto until = std::chrono::steady_clock::now() + duration;
    while (!_stopping && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::min(duration, std::chrono::milliseconds(SliceMs)));
    }
    return !_stopping;
}

void RawConnection::HoldOpen()
{
    while (WaitFor(POLLIN)) {
        char chunk[4096];
        if (::recv(_socket, chunk, sizeof chunk, 0) <= 0) {
            return;
        }
    }
}

RawServer::RawServer(Behaviour behaviour) : _behaviour(std::move(behaviour))
{
    _listener = ::socket(AF_INET, SOCK_STREAM, 0);
    if (_listener < 0) {
        throw std::runtime_error("RawServer could not create a socket");
    }
    // The zero port asks the kernel for a free one, which getsockname reads back. The socket
    // listens before the thread starts, so a client may connect as soon as the constructor
    // returns.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(_listener, 64) != 0 ||
        ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(_listener);
        throw std::runtime_error("RawServer could not listen on 127.0.0.1");
    }
    _port = ntohs(address.sin_port);
    _acceptor = std::thread([this] { AcceptLoop(); });
}

RawServer::~RawServer()
{
    Stop();
}

std::string RawServer::Url(std::string_view pathAndQuery) const
{
    std::string url = "http://127.0.0.1:" + std::to_string(_port);
    if (!pathAndQuery.empty() && pathAndQuery.front() != '/') {
        url += '/';
    }
    url += pathAndQuery;
    return url;
}

void RawServer::AcceptLoop()
{
    while (!_stopping) {
        pollfd entry{_listener, POLLIN, 0};
        if (::poll(&entry, 1, SliceMs) <= 0) {
            continue;
        }
        const int socket = ::accept(_listener, nullptr, nullptr);
        if (socket < 0) {
            continue;
        }
        ++_connections;
        std::lock_guard lock(_mutex);
        _sockets.push_back(socket);
        // The worker only shuts its socket down. Closing it here would free the number for a later
        // accept while _sockets still lists it, and Stop() would then close that number twice.
        _workers.emplace_back([this, socket] {
            RawConnection connection(socket, _stopping, _written);
            try {
                _behaviour(connection);
            } catch (...) {
                // A behaviour that fails just ends its connection; the test sees that as a closed socket.
            }
            ::shutdown(socket, SHUT_RDWR);
        });
    }
}

void RawServer::Stop()
{
    if (_stopping.exchange(true)) {
        return;
    }
    // Once the acceptor is joined, no worker or socket can be added, so both lists are final. The
    // workers do not take _mutex, so joining them under the lock cannot deadlock.
    _acceptor.join();
    std::lock_guard lock(_mutex);
    for (std::thread& worker : _workers) {
        worker.join();
    }
    for (int socket : _sockets) {
        ::close(socket);
    }
    ::close(_listener);
}

namespace RawBehaviours {

RawServer::Behaviour NeverAnswer()
{
    return [](RawConnection& connection) {
        connection.ReadRequest();
        connection.HoldOpen();
    };
}

RawServer::Behaviour Trickle(std::string text, std::chrono::milliseconds pause)
{
    return [text = std::move(text), pause](RawConnection& connection) {
        if (!connection.ReadRequest()) {
            return;
        }
        for (char c : text) {
            if (!connection.Write(std::string_view(&c, 1)) || !connection.Pause(pause)) {
                return;
            }
        }
        connection.HoldOpen();
    };
}

RawServer::Behaviour EndlessChunkedBody()
{
    return [](RawConnection& connection) {
        if (!connection.ReadRequest() ||
            !connection.Write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n")) {
            return;
        }
        // The size line is hexadecimal: 4000 means 16384 bytes. No zero-size chunk follows, so
        // sending ends only when Write fails.
        const std::string chunk = "4000\r\n" + std::string(0x4000, 'x') + "\r\n";
        while (connection.Write(chunk)) {
        }
    };
}

RawServer::Behaviour AnnouncedBody(std::uint64_t length)
{
    return [length](RawConnection& connection) {
        if (!connection.ReadRequest() ||
            !connection.Write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                              std::to_string(length) + "\r\n\r\n")) {
            return;
        }
        const std::string filler(0x10000, 'y');
        for (std::uint64_t left = length; left > 0;) {
            // A length of 100000 goes out as 65536 and then 34464 bytes, both from the one filler
            // string.
            const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(left, filler.size()));
            if (!connection.Write(std::string_view(filler.data(), piece))) {
                return;
            }
            left -= piece;
        }
        connection.HoldOpen();
    };
}

RawServer::Behaviour Garbage()
{
    return [](RawConnection& connection) {
        if (!connection.ReadRequest()) {
            return;
        }
        std::string noise;
        for (int i = 0; i < 4096; ++i) {
            // 131 is odd, so each run of 256 steps yields every byte value once, starting 7, 138,
            // 13.
            noise += static_cast<char>((i * 131 + 7) % 256);
        }
        connection.Write("\x16\x03\x01 SSH-2.0-nope\r\n\r\n" + noise);
    };
}

} // namespace RawBehaviours

} // namespace TestCommon
