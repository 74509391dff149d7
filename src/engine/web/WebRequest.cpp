#include "engine/web/WebRequest.hpp"

#include "engine/web/WebRequestSystemState.hpp"

#include <algorithm>
#include <stdexcept>

namespace Engine::Web {

namespace {

bool IsTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        return true;
    }
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), IsTokenChar);
}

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

std::size_t WebRequest::OnBody(char* data, std::size_t size, std::size_t count, void* user)
{
    const std::size_t bytes = size * count;
    static_cast<WebRequest*>(user)->AcceptBody(data, bytes);
    return bytes;
}

std::size_t WebRequest::OnHeaderLine(char* data, std::size_t size, std::size_t count, void* user)
{
    const std::size_t bytes = size * count;
    static_cast<WebRequest*>(user)->AcceptHeaderLine(std::string_view(data, bytes));
    return bytes;
}

WebRequest::WebRequest(std::weak_ptr<Detail::SystemState> system, std::string url, std::string method)
    : _system(std::move(system))
{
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
    if (url.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
        throw std::invalid_argument("Web request URL holds a line break or NUL");
    }
    _url = std::move(url);
}

void WebRequest::Method(std::string method)
{
    RequireNotSent();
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
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
        throw std::invalid_argument("Header value of '" + std::string(name) + "' holds a line break or NUL");
    }
    if (HeaderNameEquals(name, "Content-Length") || HeaderNameEquals(name, "Transfer-Encoding")) {
        throw std::invalid_argument("Header '" + std::string(name) + "' is set by the web request facility");
    }
    for (auto& [key, existing] : _requestHeaders) {
        if (HeaderNameEquals(key, name)) {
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
    _timeoutSeconds = std::max(seconds, 0);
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

void WebRequest::AcceptBody(const char* data, std::size_t bytes)
{
    _downloadedBytes += bytes;
    if (_download) {
        _download->_data.insert(_download->_data.end(), data, data + bytes);
    }
}

void WebRequest::AcceptHeaderLine(std::string_view line)
{
    if (line.starts_with("HTTP/")) {
        // Every status line opens a new answer (redirects, 100 Continue); only the last one counts.
        _statusLine = std::string(Trim(line));
        _responseHeaders.clear();
        return;
    }
    if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
        const auto folded = Trim(line);
        if (!_responseHeaders.empty() && !folded.empty()) {
            auto& value = _responseHeaders.back().second;
            value += value.empty() ? "" : " ";
            value += folded;
        }
        return;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) {
        return;
    }
    const auto name = Trim(line.substr(0, colon));
    const auto value = Trim(line.substr(colon + 1));
    if (name.empty()) {
        return;
    }
    for (auto& [key, existing] : _responseHeaders) {
        if (HeaderNameEquals(key, name)) {
            existing += ", ";
            existing += value;
            return;
        }
    }
    _responseHeaders.emplace_back(std::string(name), std::string(value));
}

void WebRequest::Configure(const WebRequestSystemSettings& settings,
                           const std::shared_ptr<Detail::EasyHandlePool>& handles)
{
    _transfer = std::make_unique<Detail::Transfer>(handles);
    CURL* easy = _transfer->easy;
    curl_easy_setopt(easy, CURLOPT_URL, _url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, _transfer->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, settings.MaxRedirects);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.CaCertificatesPath.empty()) {
        curl_easy_setopt(easy, CURLOPT_CAINFO, settings.CaCertificatesPath.c_str());
    }

    const long total = _timeoutSeconds > 0 ? _timeoutSeconds : settings.DefaultTotalTimeoutSeconds;
    const long connect = std::min<long>(settings.DefaultConnectTimeoutSeconds, total);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, total);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, connect);

    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeaderLine);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);

    const bool carriesBody = _upload != nullptr || _method == "POST" || _method == "PUT" || _method == "PATCH";
    if (_method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (carriesBody) {
        static const char emptyBody[] = "";
        const auto* bytes = _upload && !_upload->Data().empty() ? reinterpret_cast<const char*>(_upload->Data().data())
                                                                : emptyBody;
        const auto size = static_cast<curl_off_t>(_upload ? _upload->Data().size() : 0);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, size);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, bytes);
        if (_method != "POST") {
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, _method.c_str());
        }
    } else if (_method == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, _method.c_str());
    }

    auto append = [this](const std::string& line) {
        curl_slist* grown = curl_slist_append(_transfer->headers, line.c_str());
        if (grown == nullptr) {
            throw std::bad_alloc();
        }
        _transfer->headers = grown;
    };
    for (const auto& [name, value] : _requestHeaders) {
        // "Name;" is curl's way of sending a header with an empty value.
        append(value.empty() ? name + ";" : name + ": " + value);
    }
    if (carriesBody && !FindHeader(_requestHeaders, "Content-Type")) {
        const std::string type = _upload && !_upload->ContentType().empty() ? _upload->ContentType()
                                                                             : "application/octet-stream";
        append("Content-Type: " + type);
    }
    if (!FindHeader(_requestHeaders, "Expect")) {
        // Waiting for "100 Continue" only costs a round trip (or a second, with servers that never send it).
        append("Expect:");
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, _transfer->headers);
}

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
        _transfer.reset();
        _operation.reset();
        throw;
    }
    return _operation;
}

void WebRequest::Abort()
{
    if (!IsSent() || IsDone()) {
        return;
    }
    long code = 0;
    if (_transfer) {
        curl_easy_getinfo(_transfer->easy, CURLINFO_RESPONSE_CODE, &code);
    }
    if (auto system = _system.lock()) {
        system->Cancel(*this);
    }
    Finish(WebRequestResult::ConnectionError, code, "Request aborted");
}

void WebRequest::Finish(WebRequestResult result, long responseCode, std::string error)
{
    _transfer.reset();
    _result = result;
    _responseCode = responseCode;
    _error = std::move(error);
    if (_download) {
        _download->_done = result == WebRequestResult::Success || result == WebRequestResult::ProtocolError;
    }
}

void WebRequest::Finish(int curlCode)
{
    const auto code = static_cast<CURLcode>(curlCode);
    long status = 0;
    curl_easy_getinfo(_transfer->easy, CURLINFO_RESPONSE_CODE, &status);
    if (code != CURLE_OK) {
        std::string reason = _transfer->errorBuffer[0] != '\0' ? std::string(_transfer->errorBuffer)
                                                                 : std::string(curl_easy_strerror(code));
        Finish(WebRequestResult::ConnectionError, status, std::move(reason));
    } else if (status >= 400) {
        std::string reason = _statusLine.empty() ? "HTTP error " + std::to_string(status) : _statusLine;
        Finish(WebRequestResult::ProtocolError, status, std::move(reason));
    } else {
        Finish(WebRequestResult::Success, status, {});
    }
}

} // namespace Engine::Web
