#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Quillhaven::QuillCore::Logging {

enum class LogLevel : std::int32_t {
    Undefined = 0,
    Debug = 1,
    Info = 2,
    Warning = 3,
    Error = 4,
    Exception = 5,
};

/// The level's name as log lines print it, or its number for a value without a name.
std::string LogLevelName(LogLevel level);

/// Reads a level name (case-sensitive) or a decimal number, as log lines carry them. Anything else raises
/// an argument error.
LogLevel ParseLogLevel(std::string_view text);

} // namespace Quillhaven::QuillCore::Logging
