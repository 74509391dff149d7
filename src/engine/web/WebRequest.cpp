/*
 * Runs one HTTP exchange on a libcurl handle, from checked settings to a final result. Setters
 * work only before SendWebRequest, which hands the request to the shared system state. Configure
 * sets up the handle and PrepareHop each request on it; during the transfer OnBody and
 * OnHeaderLine feed the Accept methods, which enforce the size limits. Complete then judges the
 * outcome and either ends in Finish or has FollowRedirect prepare another hop on the same handle.
 * The hop fields change with each redirect, while the URL and method set by the caller stay.
 */
#include "engine/web/WebRequest.hpp"

#include "engine/web/RedirectPolicy.hpp"
#include "engine/web/WebRequestSystemState.hpp"

#include <algorithm>
#include <charconv>
#include <new>
#include <stdexcept>

namespace Engine::Web {

namespace {

bool IsTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        return true;
    }
    // The view built from the literal leaves out its terminating NUL, so a NUL is not a token
    // character.
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), IsTokenChar);
}

// Returns a view into the caller's text, valid only as long as that text; a blank line gives an
// empty view. It also removes the line ending that libcurl leaves on header lines.
std::string_view Trim(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

} // namespace

// Nothing may unwind through libcurl's C frames: a callback that cannot go on records why and returns a
// count other than the one it was given, which makes curl fail the transfer with CURLE_WRITE_ERROR.
std::size_t WebRequest::OnBody(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* request = static_cast<WebRequest*>(user);
    const std::size_t bytes = size * count;
    try {
        return request->AcceptBody(data, bytes) ? bytes : 0;
    } catch (const std::exception& error) {
        request->_stopReason = std::string("Response body could not be kept: ") + error.what();
    } catch (...) {
        request->_stopReason = "Response body could not be kept";
    }
    return 0;
}

// Same contract as OnBody: the exact byte count to go on, 0 to stop the transfer.
std::size_t WebRequest::OnHeaderLine(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* request = static_cast<WebRequest*>(user);
    const std::size_t bytes = size * count;
    try {
        return request->AcceptHeaderLine(std::string_view(data, bytes)) ? bytes : 0;
    } catch (const std::exception& error) {
        request->_stopReason = std::string("Response headers could not be kept: ") + error.what();
    } catch (...) {
        request->_stopReason = "Response headers could not be kept";
    }
    return 0;
}

WebRequest::WebRequest(std::weak_ptr<Detail::SystemState> system, std::string url, std::string method)
    : _system(std::move(system))
{
    // Going through the setters applies their checks to the constructor's arguments too, so
    // construction can throw invalid_argument.
    Url(std::move(url));
    Method(std::move(method));
}

WebRequest::~WebRequest() = default;

void WebRequest::RequireNotSent() const
{
    if (IsSent()) {
        throw std::logic_error("Web request already sent: " + _url);
    }
}

void WebRequest::Url(std::string url)
{
    RequireNotSent();
    // The explicit length 3 keeps the NUL in the set; without it the view would end before that
    // character.
    if (url.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
        throw std::invalid_argument("Web request URL holds a line break or NUL");
    }
    _url = std::move(url);
}

void WebRequest::Method(std::string method)
{
    RequireNotSent();
    // A token holds no spaces or line breaks, so the method can't break up the request line.
    if (!IsToken(method)) {
        throw std::invalid_argument("Web request method is not an HTTP token: '" + method + "'");
    }
    _method = std::move(method);
}

void WebRequest::SetRequestHeader(std::string_view name, std::string_view value)
{
    RequireNotSent();
    if (!IsToken(name)) {
        throw std::invalid_argument("Header name is not an HTTP token: '" + std::string(name) + "'");
    }
    // A line break in the value would start another header line in the request.
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
        throw std::invalid_argument("Header value of '" + std::string(name) + "' holds a line break or NUL");
    }
    // libcurl derives the framing from the body size given in PrepareHop; a second value could
    // contradict it.
    if (HeaderNameEquals(name, "Content-Length") || HeaderNameEquals(name, "Transfer-Encoding")) {
        throw std::invalid_argument("Header '" + std::string(name) + "' is set by the web request facility");
    }
    for (auto& [key, existing] : _requestHeaders) {
        if (HeaderNameEquals(key, name)) {
            // Replaces the value but keeps the spelling and position of the first call, so each
            // name stays in the list once.
            existing = std::string(value);
            return;
        }
    }
    _requestHeaders.emplace_back(std::string(name), std::string(value));
}

std::optional<std::string> WebRequest::GetRequestHeader(std::string_view name) const
{
    return FindHeader(_requestHeaders, name);
}

void WebRequest::Timeout(int seconds)
{
    RequireNotSent();
    // Negative values become 0, which Configure reads as "use the default".
    _timeoutSeconds = std::max(seconds, 0);
}

void WebRequest::MaxResponseBytes(std::uint64_t bytes)
{
    RequireNotSent();
    // Here too, 0 selects the default limit in Configure.
    _maxResponseBytes = bytes;
}

void WebRequest::DownloadHandler(std::unique_ptr<DownloadHandlerBuffer> handler)
{
    RequireNotSent();
    _download = std::move(handler);
}

void WebRequest::UploadHandler(std::unique_ptr<UploadHandlerRaw> handler)
{
    RequireNotSent();
    _upload = std::move(handler);
}

std::optional<std::string> WebRequest::GetResponseHeader(std::string_view name) const
{
    return FindHeader(_responseHeaders, name);
}

bool WebRequest::AcceptBody(const char* data, std::size_t bytes)
{
    // Compares against the room left, so no sum can overflow: with a limit of 100 and 80 received,
    // a chunk of 20 passes and one of 30 stops the transfer with none of it stored. The min keeps
    // the subtraction from wrapping below zero.
    if (bytes > _responseLimit - std::min(_downloadedBytes, _responseLimit)) {
        _stopReason = "Response body from " + EffectiveUrl() + " is over the limit of " +
                      std::to_string(_responseLimit) + " bytes";
        return false;
    }
    _downloadedBytes += bytes;
    // Without a handler the body is counted and dropped, so the limit still holds.
    if (_download) {
        _download->_data.insert(_download->_data.end(), data, data + bytes);
    }
    return true;
}

// Gets one raw line per call, the status line and the closing blank line included. Lines that
// can't be used return true and are skipped, because false fails the whole transfer.
bool WebRequest::AcceptHeaderLine(std::string_view line)
{
    // Counts across interim answers as well; only FollowRedirect sets it back to zero.
    _headerBytes += line.size();
    if (_headerBytes > MaxHeaderBytes) {
        _stopReason = "Response headers from " + EffectiveUrl() + " are over the limit of " +
                      std::to_string(MaxHeaderBytes) + " bytes";
        return false;
    }
    if (line.starts_with("HTTP/")) {
        // Every status line opens a new answer (100 Continue); only the last one counts.
        _statusLine = std::string(Trim(line));
        _responseHeaders.clear();
        return true;
    }
    // A line starting with a blank continues the previous value: "a" followed by "  b" becomes "a
    // b". Directly after a status line there is nothing to continue, so it is dropped.
    if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
        const auto folded = Trim(line);
        if (!_responseHeaders.empty() && !folded.empty()) {
            auto& value = _responseHeaders.back().second;
            value += value.empty() ? "" : " ";
            value += folded;
        }
        return true;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) {
        return true;
    }
    const auto name = Trim(line.substr(0, colon));
    const auto value = Trim(line.substr(colon + 1));
    if (name.empty()) {
        return true;
    }
    // An answer to HEAD may announce a length although no body follows, so it is exempt.
    if (HeaderNameEquals(name, "Content-Length") && _hopMethod != "HEAD") {
        // Refused before any of the body comes: an announced length over the limit can only end in failure.
        std::uint64_t announced = 0;
        const auto parsed = std::from_chars(value.data(), value.data() + value.size(), announced);
        // A number too big for 64 bits is over the limit as well. A value that isn't a number
        // passes here, and AcceptBody still counts the bytes that come.
        if (parsed.ec == std::errc::result_out_of_range || (parsed.ec == std::errc() && announced > _responseLimit)) {
            _stopReason = "Response body from " + EffectiveUrl() + " announces " + std::string(value.substr(0, 24)) +
                          " bytes, over the limit of " + std::to_string(_responseLimit) + " bytes";
            return false;
        }
    }
    // Repeated fields are merged to keep names unique: values "a" and "b" become "a, b".
    for (auto& [key, existing] : _responseHeaders) {
        if (HeaderNameEquals(key, name)) {
            existing += ", ";
            existing += value;
            return true;
        }
    }
    _responseHeaders.emplace_back(std::string(name), std::string(value));
    return true;
}

// POST, PUT and PATCH count even without an upload handler: PrepareHop sends them with an empty
// body, and the stricter redirect rules for bodies apply to them.
bool WebRequest::CarriesBody() const
{
    return _upload != nullptr || _hopMethod == "POST" || _hopMethod == "PUT" || _hopMethod == "PATCH";
}

// Sets what holds for the whole exchange; whatever changes from hop to hop is left to PrepareHop.
void WebRequest::Configure(const WebRequestSystemSettings& settings,
                           const std::shared_ptr<Detail::EasyHandlePool>& handles)
{
    _transfer = std::make_unique<Detail::Transfer>(handles);
    _hopUrl = _url;
    _hopMethod = _method;
    _redirectsLeft = settings.MaxRedirects;
    _responseLimit = _maxResponseBytes > 0 ? _maxResponseBytes : settings.DefaultMaxResponseBytes;

    CURL* easy = _transfer->easy;
    // Keeps libcurl from using signals for its timeouts, which don't mix with threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, _transfer->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed by Complete, one hop at a time, so that each target can be checked first.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.CaCertificatesPath.empty()) {
        curl_easy_setopt(easy, CURLOPT_CAINFO, settings.CaCertificatesPath.c_str());
    }

    // The whole exchange, every hop included, shares one time budget.
    const long total = std::max<long>(_timeoutSeconds > 0 ? _timeoutSeconds : settings.DefaultTotalTimeoutSeconds, 1);
    // Connecting can't be given longer than the whole exchange: with a total of 30 seconds, a
    // setting of 60 becomes 30. The total is at least 1, as clamp needs its upper bound no lower
    // than its lower one.
    const long connect = std::clamp<long>(settings.DefaultConnectTimeoutSeconds, 1, total);
    _deadline = std::chrono::steady_clock::now() + std::chrono::seconds(total);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, connect);

    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
    // libcurl keeps this raw pointer, so the request must stay alive while the transfer runs.
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeaderLine);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);

    PrepareHop(true);
}

// Sets the handle up for the current hop URL and method, which must be assigned beforehand.
// Returns false, with the handle unchanged, when the time budget is used up.
bool WebRequest::PrepareHop(bool sameOrigin)
{
    CURL* easy = _transfer->easy;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(_deadline - std::chrono::steady_clock::now()).count();
    // Must be caught here, since libcurl takes a timeout of 0 as no timeout at all. With 12 of 30
    // seconds used, the next hop gets what remains, 18000 ms.
    if (left <= 0) {
        return false;
    }
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(left));
    curl_easy_setopt(easy, CURLOPT_URL, _hopUrl.c_str());

    if (_hopMethod == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (CarriesBody()) {
        // libcurl doesn't copy POSTFIELDS, so the bytes have to outlive the transfer: the static
        // array does, and the upload handler can't be replaced once the request is sent. A null
        // pointer would make libcurl ask a read callback for the body.
        static const char emptyBody[] = "";
        const auto* bytes = _upload && !_upload->Data().empty() ? reinterpret_cast<const char*>(_upload->Data().data())
                                                                : emptyBody;
        const auto size = static_cast<curl_off_t>(_upload ? _upload->Data().size() : 0);
        // The explicit size lets the body contain NUL bytes, which would otherwise end it.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, size);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, bytes);
        // POSTFIELDS makes the request a POST; other methods only replace the name on the request
        // line.
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, _hopMethod == "POST" ? nullptr : _hopMethod.c_str());
    } else if (_hopMethod == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        // Clears a name left by the previous hop: a DELETE redirected by 303 would otherwise go
        // out as DELETE again.
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, nullptr);
    } else {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, _hopMethod.c_str());
    }
    ApplyHeaders(sameOrigin);
    return true;
}

// Builds a fresh list for each hop from the request headers plus the defaults they don't set.
void WebRequest::ApplyHeaders(bool sameOrigin)
{
    curl_slist* list = nullptr;
    auto append = [&list](const std::string& line) {
        curl_slist* grown = curl_slist_append(list, line.c_str());
        if (grown == nullptr) {
            // A failed append leaves the old list allocated, so it is freed before the exception
            // leaves.
            curl_slist_free_all(list);
            throw std::bad_alloc();
        }
        list = grown;
    };
    for (const auto& [name, value] : _requestHeaders) {
        // Credentials are for the origin they were set for, not for whoever a redirect names.
        if (!sameOrigin && (HeaderNameEquals(name, "Authorization") || HeaderNameEquals(name, "Cookie"))) {
            continue;
        }
        // "Name;" is curl's way of sending a header with an empty value.
        append(value.empty() ? name + ";" : name + ": " + value);
    }
    // Without this, libcurl would label the body as a URL-encoded form.
    if (CarriesBody() && !FindHeader(_requestHeaders, "Content-Type")) {
        const std::string type = _upload && !_upload->ContentType().empty() ? _upload->ContentType()
                                                                             : "application/octet-stream";
        append("Content-Type: " + type);
    }
    if (!FindHeader(_requestHeaders, "Expect")) {
        // Waiting for "100 Continue" only costs a round trip (or a second, with servers that never send it).
        append("Expect:");
    }
    // libcurl keeps the pointer and not a copy, so the new list is installed before the old one is
    // freed, and the transfer holds it from then on.
    curl_easy_setopt(_transfer->easy, CURLOPT_HTTPHEADER, list);
    curl_slist_free_all(_transfer->headers);
    _transfer->headers = list;
}

// Needs the request to be owned by a shared_ptr, since shared_from_this throws otherwise. A
// facility that is shut down doesn't throw: the caller gets the operation of a request already
// finished with an error.
std::shared_ptr<WebRequestAsyncOperation> WebRequest::SendWebRequest()
{
    RequireNotSent();
    _operation = std::make_shared<WebRequestAsyncOperation>(weak_from_this());
    auto system = _system.lock();
    if (!system || system->shutDown) {
        Finish(WebRequestResult::ConnectionError, 0, "Web request facility is shut down");
        return _operation;
    }
    try {
        system->Start(shared_from_this());
    } catch (...) {
        // A failed start drops both the transfer and the operation before the exception goes on.
        _transfer.reset();
        _operation.reset();
        throw;
    }
    return _operation;
}

// Does nothing before sending or after the end, so a finished result is never overwritten.
void WebRequest::Abort()
{
    if (!IsSent() || IsDone()) {
        return;
    }
    long code = 0;
    if (_transfer) {
        // Read first, because Finish releases the transfer and its handle with it.
        curl_easy_getinfo(_transfer->easy, CURLINFO_RESPONSE_CODE, &code);
    }
    if (auto system = _system.lock()) {
        system->Cancel(*this);
    }
    Finish(WebRequestResult::ConnectionError, code, "Request aborted");
}

// The single place where an outcome is recorded. Callers must copy what they need from the
// transfer beforehand, as the error buffer goes away with it.
void WebRequest::Finish(WebRequestResult result, long responseCode, std::string error)
{
    _transfer.reset();
    _result = result;
    _responseCode = responseCode;
    _error = std::move(error);
    if (_download) {
        // An HTTP error such as 404 still delivered its whole body, so the buffer counts as done;
        // only connection errors leave it not done.
        _download->_done = result == WebRequestResult::Success || result == WebRequestResult::ProtocolError;
    }
}

// Evaluates a transfer that has ended. Returns true when another hop is set up on the handle and
// has to be run, false when the request is finished.
bool WebRequest::Complete(int curlCode)
{
    const auto code = static_cast<CURLcode>(curlCode);
    long status = 0;
    curl_easy_getinfo(_transfer->easy, CURLINFO_RESPONSE_CODE, &status);
    // Checked before the curl code: a stop by a callback reaches curl as a mere write error, while
    // this text holds the actual cause.
    if (!_stopReason.empty()) {
        Finish(WebRequestResult::ConnectionError, status, _stopReason);
    } else if (code != CURLE_OK) {
        // libcurl doesn't fill the buffer for every error; the general text for the code stands in
        // then.
        std::string reason = _transfer->errorBuffer[0] != '\0' ? std::string(_transfer->errorBuffer)
                                                                 : std::string(curl_easy_strerror(code));
        Finish(WebRequestResult::ConnectionError, status, std::move(reason));
    } else if (IsRedirectStatus(status)) {
        return FollowRedirect(status);
    } else if (status >= 400) {
        // Gives the server's own wording, such as "HTTP/1.1 404 Not Found", when a status line was
        // kept.
        std::string reason = _statusLine.empty() ? "HTTP error " + std::to_string(status) : _statusLine;
        Finish(WebRequestResult::ProtocolError, status, std::move(reason));
    } else {
        Finish(WebRequestResult::Success, status, {});
    }
    return false;
}

bool WebRequest::FollowRedirect(long status)
{
    char* location = nullptr;
    // libcurl has already resolved a relative Location against the current URL, so DecideRedirect
    // gets an absolute one.
    curl_easy_getinfo(_transfer->easy, CURLINFO_REDIRECT_URL, &location);
    if (location == nullptr) {
        // Nowhere to go: the redirect itself is the answer.
        Finish(WebRequestResult::Success, status, {});
        return false;
    }
    // Copied because the text belongs to the handle, which Finish releases.
    const std::string target(location);
    // With a maximum of 5, five redirects are followed and the sixth ends the request.
    if (_redirectsLeft <= 0) {
        Finish(WebRequestResult::ConnectionError, status,
               "Too many redirects: gave up at " + _hopUrl + ", which redirects to " + target);
        return false;
    }
    // Must run before the hop fields are overwritten, as it compares the target with the hop that
    // just answered.
    const RedirectDecision decision = DecideRedirect(_hopMethod, CarriesBody(), status, _hopUrl, target);
    if (!decision.follow) {
        Finish(WebRequestResult::ConnectionError, status, decision.refusal);
        return false;
    }
    --_redirectsLeft;
    _hopUrl = target;
    _hopMethod = decision.method;
    // Discards the redirect's own headers and body, so the next answer starts with empty buffers
    // and full size limits.
    _statusLine.clear();
    _responseHeaders.clear();
    _downloadedBytes = 0;
    _headerBytes = 0;
    if (_download) {
        _download->_data.clear();
    }
    // The deadline set in Configure still applies, so a chain of slow redirects can end here.
    if (!PrepareHop(decision.sameOrigin)) {
        Finish(WebRequestResult::ConnectionError, status, "Request timed out while following redirects to " + target);
        return false;
    }
    return true;
}

} // namespace Engine::Web
