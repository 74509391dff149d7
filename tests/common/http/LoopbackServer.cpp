#include "common/http/LoopbackServer.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace TestCommon {

namespace {

constexpr const char* loopbackHost = "127.0.0.1";

std::string JoinUrl(int port, std::string_view pathAndQuery)
{
    std::string url = "http://" + std::string(loopbackHost) + ":" + std::to_string(port);
    if (!pathAndQuery.empty() && pathAndQuery.front() != '/') {
        url += '/';
    }
    url += pathAndQuery;
    return url;
}

} // namespace

LoopbackServer::LoopbackServer(LoopbackServerSettings settings)
{
    _server.set_keep_alive_max_count(settings.KeepAliveMaxCount);
    _server.set_keep_alive_timeout(settings.KeepAliveTimeoutSeconds);
    // Answers go out in several writes; without this, delayed acknowledgements add ~40 ms per request.
    _server.set_tcp_nodelay(true);
    // Runs once the request has been read and answered, but before the answer is written, so a client
    // that has its response can rely on the record being there.
    _server.set_post_routing_handler([this](const httplib::Request& request, httplib::Response&) {
        RecordedRequest record{request.method, request.path, request.target, request.headers,
                               request.params, request.body, request.remote_port};
        std::lock_guard lock(_mutex);
        _requests.push_back(std::move(record));
    });
}

LoopbackServer::~LoopbackServer()
{
    Stop();
}

void LoopbackServer::Start()
{
    if (_thread.joinable()) {
        throw std::logic_error("LoopbackServer started twice");
    }
    _port = _server.bind_to_any_port(loopbackHost);
    if (_port <= 0) {
        throw std::runtime_error("LoopbackServer could not bind 127.0.0.1");
    }
    _thread = std::thread([this] { _server.listen_after_bind(); });
    // stop() only reaches a server that is already running; stopping earlier would leave the accept loop
    // blocked for good.
    for (int i = 0; i < 5000 && !_server.is_running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!_server.is_running()) {
        throw std::runtime_error("LoopbackServer did not start serving");
    }
}

void LoopbackServer::Stop()
{
    if (!_thread.joinable()) {
        return;
    }
    _server.stop();
    _thread.join();
}

std::string LoopbackServer::BaseUrl() const
{
    return JoinUrl(_port, {});
}

std::string LoopbackServer::Url(std::string_view pathAndQuery) const
{
    return JoinUrl(_port, pathAndQuery);
}

std::vector<RecordedRequest> LoopbackServer::Requests() const
{
    std::lock_guard lock(_mutex);
    return _requests;
}

std::size_t LoopbackServer::RequestCount() const
{
    std::lock_guard lock(_mutex);
    return _requests.size();
}

RecordedRequest LoopbackServer::LastRequest() const
{
    std::lock_guard lock(_mutex);
    if (_requests.empty()) {
        throw std::out_of_range("LoopbackServer received no request");
    }
    return _requests.back();
}

RefusingPort::RefusingPort() : _socket(::socket(AF_INET, SOCK_STREAM, 0))
{
    if (_socket < 0) {
        throw std::runtime_error("RefusingPort could not create a socket");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = 0;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::getsockname(_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(_socket);
        throw std::runtime_error("RefusingPort could not bind 127.0.0.1");
    }
    _port = ntohs(address.sin_port);
}

RefusingPort::~RefusingPort()
{
    ::close(_socket);
}

std::string RefusingPort::Url(std::string_view pathAndQuery) const
{
    return JoinUrl(_port, pathAndQuery);
}

} // namespace TestCommon
