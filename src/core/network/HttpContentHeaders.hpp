#pragma once

#include "core/network/HttpHeaders.hpp"
#include "core/network/MediaTypeHeaderValue.hpp"

#include <optional>

namespace Quillhaven::QuillCore::HttpSystem {

/// The headers a body carries about itself, with typed access to its content type.
class HttpContentHeaders : public HttpHeaders {
public:
    HttpContentHeaders() : HttpHeaders(HttpHeaderKind::Content) {}

    /// The first Content-Type value read as a content type; nothing when absent or not readable.
    std::optional<MediaTypeHeaderValue> ContentType() const;
    /// Replaces every Content-Type value; nothing removes the header.
    void ContentType(const std::optional<MediaTypeHeaderValue>& contentType);
};

} // namespace Quillhaven::QuillCore::HttpSystem
