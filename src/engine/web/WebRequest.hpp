#pragma once

#include "engine/web/DownloadHandlerBuffer.hpp"
#include "engine/web/UploadHandlerRaw.hpp"
#include "engine/web/WebHeaders.hpp"
#include "engine/web/WebRequestAsyncOperation.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Engine::Web {

struct WebRequestSystemSettings;

namespace Detail {
struct EasyHandlePool;
struct SystemState;
struct Transfer;
} // namespace Detail

enum class WebRequestResult { InProgress, Success, ConnectionError, ProtocolError };

/// One HTTP exchange of the web request facility. Made by WebRequestSystem; configured, then sent once.
/// Everything runs on the main thread: the transfer advances and completes inside WebRequestSystem::Poll.
/// While in flight the facility keeps the request alive, so dropping the last handle does not cancel it.
class WebRequest : public std::enable_shared_from_this<WebRequest> {
public:
    /// The most header bytes one answer may bring (all its lines together); more fails the request.
    static constexpr std::uint64_t MaxHeaderBytes = 64 * 1024;

    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    // Setters below throw std::logic_error once the request has been sent.
    const std::string& Url() const { return _url; }
    void Url(std::string url);
    const std::string& Method() const { return _method; }
    void Method(std::string method);
    /// Sets or replaces a header (names compare case-insensitively). Throws std::invalid_argument for names
    /// that are not HTTP tokens, values holding CR, LF or NUL, and the framing headers Content-Length and
    /// Transfer-Encoding, which the facility writes itself.
    void SetRequestHeader(std::string_view name, std::string_view value);
    std::optional<std::string> GetRequestHeader(std::string_view name) const;
    const HeaderList& RequestHeaders() const { return _requestHeaders; }
    /// Whole seconds for the entire exchange; 0 (or less) means the facility's default bounds.
    int Timeout() const { return _timeoutSeconds; }
    void Timeout(int seconds);

    /// The most body bytes one answer may bring; a longer answer (or one announcing more) fails the request
    /// with an error naming the limit, and no more than this is ever held. 0 means the facility's default.
    std::uint64_t MaxResponseBytes() const { return _maxResponseBytes; }
    void MaxResponseBytes(std::uint64_t bytes);

    DownloadHandlerBuffer* DownloadHandler() const { return _download.get(); }
    void DownloadHandler(std::unique_ptr<DownloadHandlerBuffer> handler);
    const UploadHandlerRaw* UploadHandler() const { return _upload.get(); }
    void UploadHandler(std::unique_ptr<UploadHandlerRaw> handler);

    /// Starts the transfer. The returned operation completes inside a later WebRequestSystem::Poll, never
    /// inside this call. Throws std::logic_error when sent twice.
    std::shared_ptr<WebRequestAsyncOperation> SendWebRequest();
    /// Stops a request in flight: it is done at once with the error "Request aborted" and its operation
    /// completes in the next Poll. Does nothing before sending or after completion.
    void Abort();

    bool IsSent() const { return _operation != nullptr; }
    bool IsDone() const { return _result != WebRequestResult::InProgress; }
    WebRequestResult Result() const { return _result; }
    /// The HTTP status of the final answer; 0 while none has arrived (connection failures, timeouts).
    long ResponseCode() const { return _responseCode; }
    /// Empty on success; the status line for error statuses, the transport's reason otherwise (a refused
    /// redirect, a body over the limit, a timeout...).
    const std::string& Error() const { return _error; }
    bool IsNetworkError() const { return _result == WebRequestResult::ConnectionError; }
    bool IsHttpError() const { return _result == WebRequestResult::ProtocolError; }
    /// Body bytes received of the final answer (those of redirects are not counted).
    std::uint64_t DownloadedBytes() const { return _downloadedBytes; }
    /// The URL the final answer came from: Url() unless redirects were followed.
    const std::string& EffectiveUrl() const { return _hopUrl.empty() ? _url : _hopUrl; }
    /// Headers of the final answer (those of redirects and interim answers are dropped); a repeated name
    /// keeps its first position and collects its values joined with ", ".
    const HeaderList& GetResponseHeaders() const { return _responseHeaders; }
    std::optional<std::string> GetResponseHeader(std::string_view name) const;
    const std::shared_ptr<WebRequestAsyncOperation>& Operation() const { return _operation; }

private:
    friend class WebRequestSystem;
    friend struct Detail::SystemState;
    friend struct Detail::Transfer;

    WebRequest(std::weak_ptr<Detail::SystemState> system, std::string url, std::string method);
    void RequireNotSent() const;
    void Configure(const WebRequestSystemSettings& settings, const std::shared_ptr<Detail::EasyHandlePool>& handles);
    /// Points the transfer at the current hop's URL and method with the time that is left; false when none
    /// is left.
    bool PrepareHop(bool sameOrigin);
    void ApplyHeaders(bool sameOrigin);
    bool CarriesBody() const;
    bool AcceptBody(const char* data, std::size_t bytes);
    bool AcceptHeaderLine(std::string_view line);
    /// Takes a transfer that curl reports finished: either finishes the request from its result code, or
    /// prepares the next hop of a redirect and returns true, for the caller to start it again.
    bool Complete(int curlCode);
    bool FollowRedirect(long status);
    void Finish(WebRequestResult result, long responseCode, std::string error);
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user);
    static std::size_t OnHeaderLine(char* data, std::size_t size, std::size_t count, void* user);

    std::weak_ptr<Detail::SystemState> _system;
    std::string _url;
    std::string _method;
    HeaderList _requestHeaders;
    int _timeoutSeconds = 0;
    std::uint64_t _maxResponseBytes = 0;
    std::unique_ptr<DownloadHandlerBuffer> _download;
    std::unique_ptr<UploadHandlerRaw> _upload;
    std::shared_ptr<WebRequestAsyncOperation> _operation;
    std::unique_ptr<Detail::Transfer> _transfer;

    WebRequestResult _result = WebRequestResult::InProgress;
    long _responseCode = 0;
    std::string _error;
    std::uint64_t _downloadedBytes = 0;
    std::string _statusLine;
    HeaderList _responseHeaders;

    // Of the transfer in flight: set when sent, advanced by each redirect.
    std::uint64_t _responseLimit = 0;
    std::uint64_t _headerBytes = 0;
    long _redirectsLeft = 0;
    std::string _hopUrl;
    std::string _hopMethod;
    std::chrono::steady_clock::time_point _deadline;
    /// Why a callback stopped the transfer; curl itself only reports that a callback did.
    std::string _stopReason;
};

} // namespace Engine::Web
