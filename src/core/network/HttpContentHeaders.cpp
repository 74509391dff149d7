/*
 * Reads and writes the content type as a typed value on top of the plain header list.
 */
#include "core/network/HttpContentHeaders.hpp"

namespace Quillhaven::QuillCore::HttpSystem {

std::optional<MediaTypeHeaderValue> HttpContentHeaders::ContentType() const
{
    const auto values = TryGetValues("Content-Type");
    if (!values || values->empty()) {
        return std::nullopt;
    }
    return MediaTypeHeaderValue::TryParse(values->front());
}

void HttpContentHeaders::ContentType(const std::optional<MediaTypeHeaderValue>& contentType)
{
    // Adding only appends, so without this the old value would stay first and still be the one
    // read back.
    Remove("Content-Type");
    if (contentType) {
        TryAddWithoutValidation("Content-Type", contentType->ToString());
    }
}

} // namespace Quillhaven::QuillCore::HttpSystem
