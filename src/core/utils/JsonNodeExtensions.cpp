/*
 * Parses the bracketed index of a JSON path and raises the error for a malformed one.
 */
#include "core/utils/JsonNodeExtensions.hpp"

#include <charconv>

namespace Quillhaven::QuillCore::Utils {

std::optional<std::size_t> JsonNodeExtensions::ParseIndex(std::string_view digits)
{
    std::size_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole text must be consumed: 2x stops early, -1 has no unsigned form, and an oversized
    // number sets error.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

void JsonNodeExtensions::RaiseBadPath(std::string_view path)
{
    Raise(ArgumentException(fmt::format("'{}' is not a JSON path of member names and [index] steps", path), "path"));
}

} // namespace Quillhaven::QuillCore::Utils
