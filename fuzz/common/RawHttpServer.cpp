/*
 * Runs a small loopback server on a background thread. The constructor opens the listener and a
 * stop pipe, then starts Serve, which polls both and hands each accepted connection to ServeOne.
 * That reads a request and sends back the bytes last stored by Answer; a mutex guards those bytes,
 * as they are shared between the caller's thread and the server's. The destructor writes to the
 * pipe to end the loop.
 */
#include "common/RawHttpServer.hpp"

#include "common/FuzzCheck.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace Fuzz {

namespace {

// Limits each wait for more bytes, not the whole request: the time starts afresh after every
// chunk.
constexpr int kReadTimeoutMs = 2000;

/// Waits until the socket is readable; false on timeout or error.
bool WaitReadable(int socket)
{
    pollfd entry{socket, POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&entry, 1, kReadTimeoutMs);
    } while (ready < 0 && errno == EINTR);
    // A hang-up or socket error also counts as ready; the recv that follows reports it.
    return ready > 0;
}

/// The Content-Length of a request head, 0 when it has none.
std::size_t ContentLength(std::string_view head)
{
    std::string lower(head);
    for (char& c : lower) {
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    std::size_t at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos) {
        return 0;
    }
    // 17 is the length of the search text, line break and colon included. strtoull skips blanks
    // before the number and stops at the first character that is not a digit.
    return std::strtoull(lower.c_str() + at + 17, nullptr, 10);
}

} // namespace

RawHttpServer::RawHttpServer()
{
    _listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    FUZZ_CHECK(_listener >= 0, "cannot open the loopback server socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname reads back for Url.
    address.sin_port = 0;
    FUZZ_CHECK(::bind(_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0,
               "cannot bind the loopback server");
    FUZZ_CHECK(::listen(_listener, 16) == 0, "cannot listen on the loopback server");
    socklen_t length = sizeof(address);
    ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length);
    _port = ntohs(address.sin_port);
    FUZZ_CHECK(::pipe2(_wake, O_CLOEXEC) == 0, "cannot make the loopback server's stop pipe");
    // Started last, because Serve uses the listener and the pipe at once.
    _thread = std::thread([this] { Serve(); });
}

RawHttpServer::~RawHttpServer()
{
    char stop = 0;
    [[maybe_unused]] ssize_t written = ::write(_wake[1], &stop, 1);
    // The descriptors may be closed only after the thread has stopped polling them.
    _thread.join();
    ::close(_wake[0]);
    ::close(_wake[1]);
    ::close(_listener);
}

void RawHttpServer::Answer(std::string_view bytes)
{
    std::lock_guard lock(_mutex);
    _answer.assign(bytes);
}

std::string RawHttpServer::Url(std::string_view path) const
{
    return "http://127.0.0.1:" + std::to_string(_port) + std::string(path);
}

void RawHttpServer::Serve()
{
    while (true) {
        pollfd entries[2] = {{_listener, POLLIN, 0}, {_wake[0], POLLIN, 0}};
        if (::poll(entries, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // Checked before the listener, so a waiting connection cannot delay the stop.
        if (entries[1].revents != 0) {
            return;
        }
        int connection = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0) {
            ServeOne(connection);
            ::close(connection);
        }
    }
}

void RawHttpServer::ServeOne(int connection)
{
    std::string request;
    std::size_t headEnd = std::string::npos;
    std::size_t wanted = 0;
    char buffer[4096];
    while (headEnd == std::string::npos || request.size() < wanted) {
        if (!WaitReadable(connection)) {
            return;
        }
        ssize_t n = ::recv(connection, buffer, sizeof(buffer), 0);
        if (n <= 0) {
            return;
        }
        request.append(buffer, static_cast<std::size_t>(n));
        if (headEnd == std::string::npos && (headEnd = request.find("\r\n\r\n")) != std::string::npos) {
            // Body bytes that arrived with the head already count: a 50-byte head announcing 10
            // bytes gives 50 + 4 + 10 = 64.
            wanted = headEnd + 4 + ContentLength(std::string_view(request).substr(0, headEnd));
        }
    }
    std::string answer;
    {
        std::lock_guard lock(_mutex);
        // Copied so that the lock is not held while sending.
        answer = _answer;
    }
    std::size_t sent = 0;
    while (sent < answer.size()) {
        // The client may hang up as soon as it refuses the answer; that must not raise SIGPIPE.
        ssize_t n = ::send(connection, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        sent += static_cast<std::size_t>(n);
    }
    ::shutdown(connection, SHUT_WR);
}

} // namespace Fuzz
