#pragma once

#include "core/network/HttpContent.hpp"
#include "core/network/HttpHeaders.hpp"
#include "core/network/HttpRequestMessage.hpp"
#include "core/network/HttpStatusCode.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Quillhaven::QuillCore::HttpSystem {

/// A response: status code, reason phrase, response headers, an optional body and the request it answers.
class HttpResponseMessage {
public:
    explicit HttpResponseMessage(std::int32_t statusCode = 200) : _statusCode(statusCode) {}

    std::int32_t StatusCode() const { return _statusCode; }
    void StatusCode(std::int32_t statusCode) { _statusCode = statusCode; }
    bool IsSuccessStatusCode() const { return HttpSystem::IsSuccessStatusCode(_statusCode); }

    /// The phrase the response carries, or the standard phrase of its status code (empty for a code
    /// without one).
    std::string ReasonPhrase() const
    {
        return _reasonPhrase ? *_reasonPhrase : std::string(StandardReasonPhrase(_statusCode));
    }
    void ReasonPhrase(std::optional<std::string> reasonPhrase) { _reasonPhrase = std::move(reasonPhrase); }

    HttpHeaders& Headers() { return _headers; }
    const HttpHeaders& Headers() const { return _headers; }
    const HttpContentPtr& Content() const { return _content; }
    void Content(HttpContentPtr content) { _content = std::move(content); }
    const HttpRequestMessagePtr& RequestMessage() const { return _requestMessage; }
    void RequestMessage(HttpRequestMessagePtr requestMessage) { _requestMessage = std::move(requestMessage); }

private:
    std::int32_t _statusCode;
    std::optional<std::string> _reasonPhrase;
    HttpHeaders _headers{HttpHeaderKind::Response};
    HttpContentPtr _content;
    HttpRequestMessagePtr _requestMessage;
};

using HttpResponseMessagePtr = std::shared_ptr<HttpResponseMessage>;

} // namespace Quillhaven::QuillCore::HttpSystem
