/*
 * Checks and slices an absolute URI by searching its stored text for delimiters; no parsed parts
 * are cached. The first '#' ends the query, and the first '?' before it begins the query.
 * WithQuery assembles new text and sends it through the checking constructor, leaving the original
 * unchanged.
 */
#include "core/network/Uri.hpp"

#include "core/errors/SystemExceptions.hpp"

#include <cctype>

namespace Quillhaven::QuillCore::HttpSystem {

namespace {

std::size_t SchemeLength(std::string_view text)
{
    if (text.empty() || std::isalpha(static_cast<unsigned char>(text.front())) == 0) {
        return 0;
    }
    for (std::size_t i = 1; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == ':') {
            return i;
        }
        if (std::isalnum(c) == 0 && c != '+' && c != '-' && c != '.') {
            return 0;
        }
    }
    return 0;
}

} // namespace

Uri::Uri(std::string text) : _text(std::move(text))
{
    const std::size_t scheme = SchemeLength(_text);
    // Something must follow the colon: "a:" has scheme length 1 and size 2, so it is refused.
    if (scheme == 0 || scheme + 1 >= _text.size()) {
        Raise(FormatException("Invalid URI: The format of the URI could not be determined."));
    }
}

std::string_view Uri::Scheme() const
{
    return std::string_view(_text).substr(0, SchemeLength(_text));
}

std::string Uri::Query() const
{
    const std::size_t fragment = _text.find('#');
    const std::size_t query = _text.find('?');
    // A '?' after the '#' belongs to the fragment. Without a fragment, npos is the largest value
    // and the comparison never rejects.
    if (query == std::string::npos || query > fragment) {
        return {};
    }
    return _text.substr(query, fragment == std::string::npos ? std::string::npos : fragment - query);
}

Uri Uri::WithQuery(std::string_view query) const
{
    const std::size_t fragmentAt = _text.find('#');
    const std::string fragment = fragmentAt == std::string::npos ? std::string() : _text.substr(fragmentAt);
    std::string base = _text.substr(0, fragmentAt);
    const std::size_t queryAt = base.find('?');
    if (queryAt != std::string::npos) {
        base.resize(queryAt);
    }
    const std::size_t authority = base.find("://");
    if (!query.empty() && authority != std::string::npos && base.find('/', authority + 3) == std::string::npos) {
        base += '/';
    }
    if (!query.empty()) {
        base += '?';
        base += query;
    }
    return Uri(base + fragment);
}

} // namespace Quillhaven::QuillCore::HttpSystem
