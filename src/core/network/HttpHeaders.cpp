/*
 * Stores headers as an ordered list with one entry per name and decides which names a collection
 * may hold. Each addition passes through Accepts, which checks the name's characters and then
 * looks up its owner in a fixed table. Additions, lookups and removals share HeaderNameEquals, so
 * they agree on when two names are the same.
 */
#include "core/network/HttpHeaders.hpp"

#include "engine/web/WebHeaders.hpp"

#include <algorithm>

namespace Quillhaven::QuillCore::HttpSystem {

namespace {

// Custom stands for a name that is not in the table below.
enum class NameOwner { Custom, General, Request, Response, Content };

struct KnownName {
    std::string_view name;
    NameOwner owner;
};

// Each name is listed once and its position has no meaning. A name added here stops being custom,
// so collections of the other kinds begin to refuse it.
constexpr KnownName knownNames[] = {
    {"Cache-Control", NameOwner::General},
    {"Connection", NameOwner::General},
    {"Date", NameOwner::General},
    {"Pragma", NameOwner::General},
    {"Trailer", NameOwner::General},
    {"Transfer-Encoding", NameOwner::General},
    {"Upgrade", NameOwner::General},
    {"Via", NameOwner::General},
    {"Warning", NameOwner::General},
    {"Accept", NameOwner::Request},
    {"Accept-Charset", NameOwner::Request},
    {"Accept-Encoding", NameOwner::Request},
    {"Accept-Language", NameOwner::Request},
    {"Authorization", NameOwner::Request},
    {"Cookie", NameOwner::Request},
    {"Expect", NameOwner::Request},
    {"From", NameOwner::Request},
    {"Host", NameOwner::Request},
    {"If-Match", NameOwner::Request},
    {"If-Modified-Since", NameOwner::Request},
    {"If-None-Match", NameOwner::Request},
    {"If-Range", NameOwner::Request},
    {"If-Unmodified-Since", NameOwner::Request},
    {"Max-Forwards", NameOwner::Request},
    {"Proxy-Authorization", NameOwner::Request},
    {"Range", NameOwner::Request},
    {"Referer", NameOwner::Request},
    {"TE", NameOwner::Request},
    {"User-Agent", NameOwner::Request},
    {"Accept-Ranges", NameOwner::Response},
    {"Age", NameOwner::Response},
    {"ETag", NameOwner::Response},
    {"Location", NameOwner::Response},
    {"Proxy-Authenticate", NameOwner::Response},
    {"Retry-After", NameOwner::Response},
    {"Server", NameOwner::Response},
    {"Vary", NameOwner::Response},
    {"WWW-Authenticate", NameOwner::Response},
    {"Allow", NameOwner::Content},
    {"Content-Disposition", NameOwner::Content},
    {"Content-Encoding", NameOwner::Content},
    {"Content-Language", NameOwner::Content},
    {"Content-Length", NameOwner::Content},
    {"Content-Location", NameOwner::Content},
    {"Content-MD5", NameOwner::Content},
    {"Content-Range", NameOwner::Content},
    {"Content-Type", NameOwner::Content},
    {"Expires", NameOwner::Content},
    {"Last-Modified", NameOwner::Content},
};

// Scans the table ignoring case, so "content-type" is found as Content-Type.
NameOwner OwnerOf(std::string_view name)
{
    for (const auto& known : knownNames) {
        if (HeaderNameEquals(known.name, name)) {
            return known.owner;
        }
    }
    return NameOwner::Custom;
}

// The ranges are spelled out so the result does not depend on the locale, and bytes outside ASCII
// are refused. "X-Id" consists of token characters, while the space in "X Id" is not one.
bool IsTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        return true;
    }
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

} // namespace

bool HeaderNameEquals(std::string_view a, std::string_view b)
{
    // The same rule the web layer applies to the headers it sends and receives.
    return Engine::Web::HeaderNameEquals(a, b);
}

bool IsHttpToken(std::string_view text)
{
    // std::all_of is true for an empty range, so emptiness needs its own test.
    return !text.empty() && std::all_of(text.begin(), text.end(), IsTokenChar);
}

bool HttpHeaders::Accepts(std::string_view name) const
{
    if (!IsHttpToken(name)) {
        return false;
    }
    // Example: a Response collection takes Date (general), ETag (response) and X-Id (custom), but
    // refuses Host and Content-Type.
    switch (OwnerOf(name)) {
    case NameOwner::Custom:
        return true;
    case NameOwner::General:
        return _kind != HttpHeaderKind::Content;
    case NameOwner::Request:
        return _kind == HttpHeaderKind::Request;
    case NameOwner::Response:
        return _kind == HttpHeaderKind::Response;
    case NameOwner::Content:
        return _kind == HttpHeaderKind::Content;
    }
    // Every owner returns above; this covers a value outside the enum.
    return false;
}

// Keeps the one-entry-per-name rule that lookup and removal rely on when they stop at the first
// match.
bool HttpHeaders::TryAddWithoutValidation(std::string_view name, std::string_view value)
{
    if (!Accepts(name)) {
        return false;
    }
    for (auto& header : _headers) {
        if (HeaderNameEquals(header.Name, name)) {
            // Repeated values are kept: adding the same value twice stores it twice.
            header.Values.emplace_back(value);
            return true;
        }
    }
    _headers.push_back(HttpHeader{std::string(name), {std::string(value)}});
    return true;
}

bool HttpHeaders::Contains(std::string_view name) const
{
    return TryGetValues(name).has_value();
}

// Returns a copy, so changing the result does not change the collection.
std::optional<std::vector<std::string>> HttpHeaders::TryGetValues(std::string_view name) const
{
    for (const auto& header : _headers) {
        if (HeaderNameEquals(header.Name, name)) {
            return header.Values;
        }
    }
    return std::nullopt;
}

bool HttpHeaders::Remove(std::string_view name)
{
    const auto it = std::find_if(_headers.begin(), _headers.end(),
                                 [name](const HttpHeader& header) { return HeaderNameEquals(header.Name, name); });
    if (it == _headers.end()) {
        return false;
    }
    // Drops the name together with all its values; the remaining entries keep their order.
    _headers.erase(it);
    return true;
}

// Accept with the values "a" and "b" gives "Accept: a, b" and a line end; an empty collection
// gives no text at all.
std::string HttpHeaders::ToString() const
{
    std::string text;
    for (const auto& header : _headers) {
        text += header.Name;
        text += ": ";
        for (std::size_t i = 0; i < header.Values.size(); ++i) {
            // The separator goes before every value except the first, so none trails at the end.
            text += i == 0 ? "" : ", ";
            text += header.Values[i];
        }
        text += "\r\n";
    }
    return text;
}

} // namespace Quillhaven::QuillCore::HttpSystem
