#pragma once

#include <fmt/format.h>

#include <string>
#include <string_view>

namespace Quillhaven::QuillCore::Utils {

[[noreturn]] void RaiseCompositeFormatError(std::string_view format, const char* reason);

/// Replaces {0}, {1}, ... in a run-time message by the values (fmt syntax, so "{0:>8}" aligns and "{{"
/// escapes). A malformed message, or one that names a missing value, raises a format error.
template <class... Values>
std::string CompositeFormat(std::string_view format, const Values&... values)
{
    try {
        return fmt::format(fmt::runtime(format), values...);
    } catch (const fmt::format_error& error) {
        RaiseCompositeFormatError(format, error.what());
    }
}

} // namespace Quillhaven::QuillCore::Utils
