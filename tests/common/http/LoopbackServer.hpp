#pragma once

#include <httplib.h>

#include <cstddef>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace TestCommon {

struct LoopbackServerSettings {
    /// Requests served over one connection before the server closes it (cpp-httplib's own default is 5).
    std::size_t KeepAliveMaxCount = 100000;
    std::time_t KeepAliveTimeoutSeconds = 5;
    /// Serve HTTPS with a fresh self-signed certificate made out to TlsHostName (an IP address or a DNS
    /// name; the certificate can act as its own trust anchor).
    bool Tls = false;
    std::string TlsHostName = "127.0.0.1";
};

/// What the server saw of one request, recorded before its answer was written.
struct RecordedRequest {
    std::string Method;
    std::string Path;
    std::string Target;  ///< path with the query as sent
    httplib::Headers Headers;
    httplib::Params Params;
    std::string Body;
    int RemotePort = 0;  ///< the same port for two requests means they shared a connection
};

/// An HTTP server on 127.0.0.1 with an ephemeral port, serving from its own threads. Register routes on
/// Routes() before Start(); the routes run on server threads, so they must only touch thread-safe state.
/// Stopping waits for idle keep-alive connections to end, so close the clients first (declare the server
/// before the client in a fixture).
class LoopbackServer {
public:
    explicit LoopbackServer(LoopbackServerSettings settings = {});
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    httplib::Server& Routes() { return *_server; }
    /// Binds and starts serving; connections made after this call are accepted.
    void Start();
    void Stop();

    int Port() const { return _port; }
    std::string BaseUrl() const;
    std::string Url(std::string_view pathAndQuery) const;

    /// The PEM text of the server's certificate; empty for plain HTTP.
    const std::string& CertificatePem() const { return _certificatePem; }

    std::vector<RecordedRequest> Requests() const;
    std::size_t RequestCount() const;
    /// The last request recorded; throws std::out_of_range when none came.
    RecordedRequest LastRequest() const;

private:
    std::string _certificatePem;  // before _server, which fills it
    bool _tls = false;
    std::unique_ptr<httplib::Server> _server;
    std::thread _thread;
    int _port = 0;
    mutable std::mutex _mutex;
    std::vector<RecordedRequest> _requests;
};

/// A port on 127.0.0.1 that refuses every connection: the socket is bound but never listens, so the port
/// cannot be taken by anyone else while the object lives.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    int Port() const { return _port; }
    std::string Url(std::string_view pathAndQuery) const;

private:
    int _socket = -1;
    int _port = 0;
};

} // namespace TestCommon
