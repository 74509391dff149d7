/*
 * Rewrites the URI and headers of requests and turns messages into text for logs and error
 * reports, without keeping any state between calls. Merging a query takes three steps: the old
 * query is parsed into a map, the new pairs are escaped and laid over it, and the map is joined
 * back into text. Escaping happens once, at the merge, so the parse and that join leave text as it
 * is. Reading a body tolerates a missing message or body, while adding a query to a request
 * without a URI raises an error.
 */
#include "core/network/HttpUtils.hpp"

#include "core/errors/SystemExceptions.hpp"

#include <algorithm>

namespace Quillhaven::QuillCore::HttpSystem {

namespace {

// '%' is not in the set, so text that is already escaped is escaped again: "%20" becomes "%2520".
bool KeptInUri(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        return true;
    }
    return std::string_view("-._~:/?#[]@!$&'()*+,;=").find(static_cast<char>(c)) != std::string_view::npos;
}

// The result has at least one part, since text without a separator, even empty text, comes back
// whole; ParseQueryString relies on this for parts[0]. The parts are views into text and must not
// outlive it.
std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) {
            return parts;
        }
        start = at + 1;
    }
}

std::optional<std::string> BodyText(const HttpContentPtr& content)
{
    if (!content) {
        return std::nullopt;
    }
    return content->ReadAsString();
}

} // namespace

void HttpUtils::AddHeaders(HttpRequestMessage& request, const StringMap* headers)
{
    if (headers == nullptr) {
        return;
    }
    for (const auto& [name, value] : *headers) {
        request.Headers().TryAddWithoutValidation(name, value);
        // A body attached after this call gets none of these headers, so the content has to be set
        // first.
        if (request.Content()) {
            request.Content()->Headers().TryAddWithoutValidation(name, value);
        }
    }
}

void HttpUtils::AddQuery(HttpRequestMessage& request, const StringMap* data)
{
    if (!request.RequestUri()) {
        Raise(InvalidOperationException("The request message has no request URI."));
    }
    request.RequestUri(AddQuery(*request.RequestUri(), data));
}

Uri HttpUtils::AddQuery(const Uri& uri, const StringMap* data)
{
    if (data == nullptr) {
        return uri;
    }
    StringMap query = ParseQueryString(uri.Query());
    for (const auto& [key, value] : *data) {
        query[EscapeUriString(key)] = EscapeUriString(value);
    }
    // Passes false because the new pairs were escaped above and a second pass would turn "%20"
    // into "%2520". Adding a = "x y" to "a=1&b=2" gives "a=x%20y&b=2".
    return uri.WithQuery(ToQueryString(query, false));
}

StringMap HttpUtils::ParseQueryString(std::string_view queryString)
{
    const std::size_t mark = queryString.find('?');
    if (mark != std::string_view::npos) {
        queryString.remove_prefix(mark + 1);
    }
    StringMap result;
    // Split would return one empty piece here and put an empty key into the map.
    if (queryString.empty()) {
        return result;
    }
    for (const std::string_view piece : Split(queryString, '&')) {
        const auto parts = Split(piece, '=');
        // A key given twice keeps its last value, and a piece without "=" gets an empty one.
        result[std::string(parts[0])] = parts.size() == 2 ? std::string(parts[1]) : std::string();
    }
    return result;
}

std::string HttpUtils::ToQueryString(const StringMap* args, bool uriEscape)
{
    if (args == nullptr) {
        return {};
    }
    std::string text;
    bool first = true;
    for (const auto& [key, value] : *args) {
        if (!first) {
            text += '&';
        }
        first = false;
        text += uriEscape ? EscapeUriString(key) : key;
        text += '=';
        text += uriEscape ? EscapeUriString(value) : value;
    }
    return text;
}

std::optional<std::string> HttpUtils::AsyncContentAsText(const HttpResponseMessage* response)
{
    return response == nullptr ? std::nullopt : BodyText(response->Content());
}

std::optional<std::string> HttpUtils::AsyncContentAsText(const HttpRequestMessage* request)
{
    return request == nullptr ? std::nullopt : BodyText(request->Content());
}

std::optional<std::string> HttpUtils::HttpErrorMessage(const HttpResponseMessage& response)
{
    if (response.IsSuccessStatusCode()) {
        return std::nullopt;
    }
    std::string message = StatusCodeName(response.StatusCode());
    const std::string reason = response.ReasonPhrase();
    if (!reason.empty()) {
        message += ": ";
        message += reason;
    }
    return message;
}

bool HttpUtils::HasByteContent(const HttpResponseMessage* response)
{
    if (response == nullptr || !response->Content()) {
        return false;
    }
    const HttpContent& content = *response->Content();
    std::optional<std::string> mediaType;
    if (const auto contentType = content.Headers().ContentType()) {
        mediaType = contentType->MediaType();
    } else {
        // The name carries no hyphen: only a header literally called "ContentType" is looked at here.
        for (const auto& header : response->Headers()) {
            if (HeaderNameEquals(header.Name, "ContentType")) {
                if (!header.Values.empty()) {
                    mediaType = header.Values.front();
                }
                break;
            }
        }
    }
    // A known media type decides alone: "text/plain" gives false, "image/png" true. The class of
    // the content counts only when there is none.
    if (mediaType && !mediaType->empty()) {
        return std::find(_stringContentTypes.begin(), _stringContentTypes.end(), *mediaType) ==
               _stringContentTypes.end();
    }
    return dynamic_cast<const StringContent*>(&content) == nullptr;
}

std::string HttpUtils::EscapeUriString(std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // char may be signed, and shifting a negative value would give a negative index into hex.
        // The byte 0xC3 gives "%C3".
        const auto byte = static_cast<unsigned char>(c);
        if (KeptInUri(byte)) {
            out += c;
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        }
    }
    return out;
}

} // namespace Quillhaven::QuillCore::HttpSystem
