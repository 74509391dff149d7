#pragma once

#include "core/network/HttpContent.hpp"
#include "core/network/HttpHeaders.hpp"
#include "core/network/HttpMethod.hpp"
#include "core/network/Uri.hpp"

#include <memory>
#include <optional>
#include <string>

namespace Quillhaven::QuillCore::HttpSystem {

/// A request: method, absolute URI, request headers and an optional body. Shared between the sender and
/// the connection that carries it (HttpRequestMessagePtr).
class HttpRequestMessage {
public:
    HttpRequestMessage() = default;
    HttpRequestMessage(HttpMethod method, Uri requestUri) : _method(std::move(method)), _requestUri(std::move(requestUri)) {}
    /// Reads the URI text; a text that is not an absolute URI raises a format error.
    HttpRequestMessage(HttpMethod method, std::string requestUri)
        : HttpRequestMessage(std::move(method), Uri(std::move(requestUri)))
    {
    }

    const HttpMethod& Method() const { return _method; }
    void Method(HttpMethod method) { _method = std::move(method); }
    const std::optional<Uri>& RequestUri() const { return _requestUri; }
    void RequestUri(std::optional<Uri> requestUri) { _requestUri = std::move(requestUri); }

    HttpHeaders& Headers() { return _headers; }
    const HttpHeaders& Headers() const { return _headers; }
    const HttpContentPtr& Content() const { return _content; }
    void Content(HttpContentPtr content) { _content = std::move(content); }

private:
    HttpMethod _method;
    std::optional<Uri> _requestUri;
    HttpHeaders _headers{HttpHeaderKind::Request};
    HttpContentPtr _content;
};

using HttpRequestMessagePtr = std::shared_ptr<HttpRequestMessage>;

} // namespace Quillhaven::QuillCore::HttpSystem
