#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quillhaven::QuillCore::HttpSystem {

struct NameValueHeaderValue {
    std::string Name;
    std::string Value;  ///< as written, quotes included
    bool operator==(const NameValueHeaderValue&) const = default;
};

/// A content type: a media type ("type/subtype") and its parameters in order.
class MediaTypeHeaderValue {
public:
    /// A media type that is not "token/token" raises a format error "The format of value '{0}' is invalid."
    explicit MediaTypeHeaderValue(std::string mediaType);

    const std::string& MediaType() const { return _mediaType; }
    std::vector<NameValueHeaderValue>& Parameters() { return _parameters; }
    const std::vector<NameValueHeaderValue>& Parameters() const { return _parameters; }

    /// The charset parameter without surrounding quotes, if present.
    std::optional<std::string> CharSet() const;
    /// Sets, replaces or (with nothing) removes the charset parameter.
    void CharSet(std::optional<std::string> charSet);

    /// The media type, then "; name=value" for each parameter.
    std::string ToString() const;
    /// Reads a Content-Type header value; nothing when it is not one.
    static std::optional<MediaTypeHeaderValue> TryParse(std::string_view text);

    bool operator==(const MediaTypeHeaderValue&) const = default;

private:
    std::string _mediaType;
    std::vector<NameValueHeaderValue> _parameters;
};

} // namespace Quillhaven::QuillCore::HttpSystem
