#pragma once

#include "core/network/HttpContentHeaders.hpp"
#include "core/utils/TextEncoding.hpp"

#include <memory>
#include <string>
#include <string_view>

namespace Quillhaven::QuillCore::HttpSystem {

/// A message body held whole in memory, with its own headers.
class HttpContent {
public:
    virtual ~HttpContent() = default;
    HttpContent(const HttpContent&) = delete;
    HttpContent& operator=(const HttpContent&) = delete;

    HttpContentHeaders& Headers() { return _headers; }
    const HttpContentHeaders& Headers() const { return _headers; }

    const Utils::Bytes& ReadAsByteArray() const { return _bytes; }
    /// Decodes by the charset of the content type, UTF-8 when there is none. Malformed byte sequences
    /// become U+FFFD; a leading byte-order mark of the encoding is skipped. A charset this library cannot
    /// decode raises an invalid-operation error "The character set provided in ContentType is invalid."
    std::string ReadAsString() const;

protected:
    explicit HttpContent(Utils::Bytes bytes) : _bytes(std::move(bytes)) {}

private:
    Utils::Bytes _bytes;
    HttpContentHeaders _headers;
};

using HttpContentPtr = std::shared_ptr<HttpContent>;

/// A text body: the text's bytes in the encoding, content type = the media type with the encoding's
/// charset ("utf-8" or "utf-16"). Text that is not valid UTF-8 raises a format error.
class StringContent : public HttpContent {
public:
    explicit StringContent(std::string_view text, Utils::TextEncoding encoding = Utils::TextEncoding::Utf8,
                           std::string mediaType = "text/plain");
};

/// A byte body; it has no content type of its own.
class ByteArrayContent : public HttpContent {
public:
    explicit ByteArrayContent(Utils::Bytes bytes) : HttpContent(std::move(bytes)) {}
};

/// The charset name a text body announces for the encoding.
std::string_view CharSetName(Utils::TextEncoding encoding);

} // namespace Quillhaven::QuillCore::HttpSystem
