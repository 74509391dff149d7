/*
 * Parses, edits and writes content type values. TryParse cuts the text at semicolons, checks the
 * media type and each parameter name, and stores parameter values as written; quotes come off only
 * when CharSet reads the value. ToString can therefore put the text back together with its quotes
 * intact, though the spacing becomes "; ". Malformed text yields nothing from TryParse, while the
 * constructor raises an error for a malformed media type.
 */
#include "core/network/MediaTypeHeaderValue.hpp"

#include "core/errors/SystemExceptions.hpp"
#include "core/network/HttpHeaders.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace Quillhaven::QuillCore::HttpSystem {

namespace {

bool IsMediaType(std::string_view text)
{
    const std::size_t slash = text.find('/');
    return slash != std::string_view::npos && IsHttpToken(text.substr(0, slash)) && IsHttpToken(text.substr(slash + 1));
}

std::string_view Trim(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string Unquote(std::string_view value)
{
    // The size check keeps a lone quote from being taken as both ends. Backslash escapes inside
    // the quotes stay as they are.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        return std::string(value.substr(1, value.size() - 2));
    }
    return std::string(value);
}

/// Splits at semicolons that are not inside a quoted string.
std::vector<std::string_view> SplitParameters(std::string_view text)
{
    std::vector<std::string_view> parts;
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"') {
            quoted = !quoted;
        } else if (text[i] == '\\' && quoted) {
            // Skips the escaped character, so that \" inside a quoted string does not end it.
            ++i;
        } else if (text[i] == ';' && !quoted) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    // The rest is added even when empty, so the result has at least one part and TryParse can take
    // front().
    parts.push_back(text.substr(start));
    return parts;
}

} // namespace

MediaTypeHeaderValue::MediaTypeHeaderValue(std::string mediaType) : _mediaType(std::move(mediaType))
{
    if (!IsMediaType(_mediaType)) {
        Raise(FormatException(fmt::format("The format of value '{}' is invalid.", _mediaType)));
    }
}

std::optional<std::string> MediaTypeHeaderValue::CharSet() const
{
    for (const auto& parameter : _parameters) {
        if (HeaderNameEquals(parameter.Name, "charset")) {
            return Unquote(parameter.Value);
        }
    }
    return std::nullopt;
}

void MediaTypeHeaderValue::CharSet(std::optional<std::string> charSet)
{
    const auto it = std::find_if(_parameters.begin(), _parameters.end(),
                                 [](const auto& parameter) { return HeaderNameEquals(parameter.Name, "charset"); });
    if (!charSet) {
        if (it != _parameters.end()) {
            _parameters.erase(it);
        }
    } else if (it != _parameters.end()) {
        // The parameter keeps its place and the spelling of its name; the value is stored without
        // adding quotes.
        it->Value = std::move(*charSet);
    } else {
        _parameters.push_back({"charset", std::move(*charSet)});
    }
}

std::string MediaTypeHeaderValue::ToString() const
{
    std::string text = _mediaType;
    for (const auto& parameter : _parameters) {
        text += "; ";
        text += parameter.Name;
        // A parameter read without "=" has an empty value and is written as its bare name.
        if (!parameter.Value.empty()) {
            text += '=';
            text += parameter.Value;
        }
    }
    return text;
}

std::optional<MediaTypeHeaderValue> MediaTypeHeaderValue::TryParse(std::string_view text)
{
    const auto parts = SplitParameters(text);
    const auto mediaType = Trim(parts.front());
    if (!IsMediaType(mediaType)) {
        return std::nullopt;
    }
    MediaTypeHeaderValue value{std::string(mediaType)};
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const auto part = Trim(parts[i]);
        // Allows empty parts, as after the last semicolon in "text/html;".
        if (part.empty()) {
            continue;
        }
        const std::size_t equals = part.find('=');
        // Without "=", equals is npos and substr takes the whole part as the name.
        const auto name = Trim(part.substr(0, equals));
        if (!IsHttpToken(name)) {
            return std::nullopt;
        }
        const auto parameterValue = equals == std::string_view::npos ? std::string_view() : Trim(part.substr(equals + 1));
        value._parameters.push_back({std::string(name), std::string(parameterValue)});
    }
    return value;
}

} // namespace Quillhaven::QuillCore::HttpSystem
