#pragma once

#include "core/network/HttpRequestMessage.hpp"
#include "core/network/HttpResponseMessage.hpp"
#include "core/network/StringMap.hpp"
#include "core/network/Uri.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace Quillhaven::QuillCore::HttpSystem {

/// Helpers that decorate requests and read responses for logs and error reports. A pointer argument may be
/// null where the sender may have nothing to give.
class HttpUtils {
public:
    /// Adds every pair to the request's headers and, when it has a body, to the body's headers; each
    /// collection skips the names that belong to the other kind.
    static void AddHeaders(HttpRequestMessage& request, const StringMap* headers);
    static void AddHeaders(HttpRequestMessage& request, const StringMap& headers) { AddHeaders(request, &headers); }

    /// Replaces the request URI by AddQuery(request URI, data); a request without a URI raises an
    /// invalid-operation error.
    static void AddQuery(HttpRequestMessage& request, const StringMap* data);
    static void AddQuery(HttpRequestMessage& request, const StringMap& data) { AddQuery(request, &data); }
    /// Merges the pairs, escaped, into the URI's query; the pairs already there are written back as they
    /// stood and a repeated key is overwritten in place.
    static Uri AddQuery(const Uri& uri, const StringMap* data);
    static Uri AddQuery(const Uri& uri, const StringMap& data) { return AddQuery(uri, &data); }

    /// The pairs of a query (anything up to the first "?" is dropped); nothing is unescaped.
    static StringMap ParseQueryString(std::string_view queryString);
    static std::string ToQueryString(const StringMap* args, bool uriEscape);
    static std::string ToQueryString(const StringMap& args, bool uriEscape) { return ToQueryString(&args, uriEscape); }

    /// The body read as text; nothing for a missing message or a message without body.
    static std::optional<std::string> AsyncContentAsText(const HttpResponseMessage* response);
    static std::optional<std::string> AsyncContentAsText(const HttpRequestMessage* request);
    /// Nothing for a success status; otherwise the status name, then ": " and the reason phrase if any.
    static std::optional<std::string> HttpErrorMessage(const HttpResponseMessage& response);
    /// Whether the body should be treated as binary rather than text (see the media type list).
    static bool HasByteContent(const HttpResponseMessage* response);

    /// Keeps the characters that may stand anywhere in a URI (the reserved ones included) and
    /// percent-encodes the UTF-8 bytes of everything else.
    static std::string EscapeUriString(std::string_view text);

private:
    /// The media types read as text; compared exactly, so the "(obsolete)" entry matches no real type.
    static constexpr std::array<std::string_view, 9> _stringContentTypes{
        "application/json", "application/ld+json", "application/xml", "text/css", "text/csv",
        "text/html", "text/javascript(obsolete)", "text/plain", "text/xml"};
};

} // namespace Quillhaven::QuillCore::HttpSystem
