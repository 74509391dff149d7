#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace Fuzz {

/// A TCP server on 127.0.0.1 that answers every request with bytes given by the target, exactly as given
/// (well-formed HTTP or not), then closes the connection. It reads each request whole first, so closing
/// never resets a connection whose request was still unread. One connection at a time, on its own thread.
class RawHttpServer {
public:
    RawHttpServer();
    ~RawHttpServer();
    RawHttpServer(const RawHttpServer&) = delete;
    RawHttpServer& operator=(const RawHttpServer&) = delete;

    /// What every connection accepted from now on receives.
    void Answer(std::string_view bytes);
    std::string Url(std::string_view path) const;

private:
    void Serve();
    void ServeOne(int connection);

    int _listener = -1;
    int _wake[2] = {-1, -1};
    int _port = 0;
    mutable std::mutex _mutex;
    std::string _answer;
    std::thread _thread;
};

} // namespace Fuzz
