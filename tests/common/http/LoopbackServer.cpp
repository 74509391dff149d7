/*
 * Serves HTTP or HTTPS on a loopback port picked by the system and keeps a record of the requests
 * for tests to examine. Start binds, launches the accept loop on its own thread and waits until it
 * runs; Stop ends the loop and joins the thread. The server's handler appends records under a
 * mutex that the reading methods also take. RefusingPort covers the opposite case, an address
 * where connecting fails.
 */
#include "common/http/LoopbackServer.hpp"

#include <arpa/inet.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace TestCommon {

namespace {

constexpr const char* loopbackHost = "127.0.0.1";

std::string JoinUrl(int port, std::string_view pathAndQuery, bool tls = false)
{
    std::string url = (tls ? "https://" : "http://") + std::string(loopbackHost) + ":" + std::to_string(port);
    if (!pathAndQuery.empty() && pathAndQuery.front() != '/') {
        url += '/';
    }
    url += pathAndQuery;
    return url;
}

void AddExtension(X509* certificate, int nid, const std::string& value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate is passed as both issuer and subject because it signs itself.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    if (extension == nullptr) {
        throw std::runtime_error("LoopbackServer could not build a certificate extension");
    }
    // X509_add_ext stores a copy, so the extension is freed here; -1 appends it at the end.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

/// A self-signed P-256 certificate for the host, valid from an hour ago for a day.
std::unique_ptr<httplib::SSLServer> MakeTlsServer(const std::string& hostName, std::string& pem)
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    if (key == nullptr || certificate == nullptr) {
        throw std::runtime_error("LoopbackServer could not make a key");
    }
    // The field counts from zero, so 2 means X.509 version 3, which extensions require.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 86400);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(hostName.c_str()), -1,
                               -1, 0);
    X509_set_issuer_name(certificate, name);
    in_addr probe{};
    const bool isAddress = inet_pton(AF_INET, hostName.c_str(), &probe) == 1;
    AddExtension(certificate, NID_subject_alt_name, (isAddress ? "IP:" : "DNS:") + hostName);
    AddExtension(certificate, NID_basic_constraints, "critical,CA:TRUE");
    // Signing comes last because the signature covers the names, dates, key and extensions set
    // above.
    X509_sign(certificate, key, EVP_sha256());

    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, certificate);
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    // The data pointer refers to memory owned by the BIO, so the text is copied out before
    // BIO_free.
    pem.assign(data, static_cast<std::size_t>(length));
    BIO_free(bio);

    auto server = std::make_unique<httplib::SSLServer>(certificate, key);
    // The server's TLS context holds its own references, so ours can be released.
    X509_free(certificate);
    EVP_PKEY_free(key);
    if (!server->is_valid()) {
        throw std::runtime_error("LoopbackServer could not set up TLS");
    }
    return server;
}

} // namespace

// MakeTlsServer fills _certificatePem while _server is being initialised, so _certificatePem has
// to be declared before _server in the class.
LoopbackServer::LoopbackServer(LoopbackServerSettings settings)
    : _tls(settings.Tls), _server(settings.Tls ? MakeTlsServer(settings.TlsHostName, _certificatePem)
                           : std::make_unique<httplib::Server>())
{
    _server->set_keep_alive_max_count(settings.KeepAliveMaxCount);
    _server->set_keep_alive_timeout(settings.KeepAliveTimeoutSeconds);
    // Answers go out in several writes; without this, delayed acknowledgements add ~40 ms per request.
    _server->set_tcp_nodelay(true);
    // Runs once the request has been read and answered, but before the answer is written, so a client
    // that has its response can rely on the record being there.
    _server->set_post_routing_handler([this](const httplib::Request& request, httplib::Response&) {
        RecordedRequest record{request.method, request.path, request.target, request.headers,
                               request.params, request.body, request.remote_port};
        // The handler runs on the server's threads while a test may be reading the records.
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
    // Binding happens on the calling thread, so the port is known and a failure can be raised
    // before the accept loop starts.
    _port = _server->bind_to_any_port(loopbackHost);
    if (_port <= 0) {
        throw std::runtime_error("LoopbackServer could not bind 127.0.0.1");
    }
    _thread = std::thread([this] { _server->listen_after_bind(); });
    // stop() only reaches a server that is already running; stopping earlier would leave the accept loop
    // blocked for good.
    for (int i = 0; i < 5000 && !_server->is_running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Reached after at least five seconds of one-millisecond waits if the server never came up.
    if (!_server->is_running()) {
        throw std::runtime_error("LoopbackServer did not start serving");
    }
}

// Does nothing when no thread is running, so an explicit call followed by the destructor is fine.
void LoopbackServer::Stop()
{
    if (!_thread.joinable()) {
        return;
    }
    _server->stop();
    // The join must finish before the members go away, since the accept loop uses _server until
    // then.
    _thread.join();
}

std::string LoopbackServer::BaseUrl() const
{
    return JoinUrl(_port, {}, _tls);
}

std::string LoopbackServer::Url(std::string_view pathAndQuery) const
{
    return JoinUrl(_port, pathAndQuery, _tls);
}

// Returns a copy taken under the lock, so the caller can walk it while further requests arrive.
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

// Binds a port but never calls listen, so connection attempts are refused. Holding the socket open
// keeps the system from giving the port to someone else meanwhile.
RefusingPort::RefusingPort() : _socket(::socket(AF_INET, SOCK_STREAM, 0))
{
    if (_socket < 0) {
        throw std::runtime_error("RefusingPort could not create a socket");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0 lets the system choose; getsockname then reads back the number it picked.
    address.sin_port = 0;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (::bind(_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::getsockname(_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(_socket);
        throw std::runtime_error("RefusingPort could not bind 127.0.0.1");
    }
    // The address holds the port in network byte order.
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
