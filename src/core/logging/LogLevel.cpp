/*
 * Converts log levels to text and back through one shared name table. Values without a name travel
 * as decimal numbers, so 42 becomes "42" and parses back to 42.
 */
#include "core/logging/LogLevel.hpp"

#include "core/errors/Exception.hpp"
#include "core/errors/SystemExceptions.hpp"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <utility>

namespace Quillhaven::QuillCore::Logging {

namespace {

constexpr std::array<std::pair<std::string_view, LogLevel>, 6> Names{{
    {"Undefined", LogLevel::Undefined},
    {"Debug", LogLevel::Debug},
    {"Info", LogLevel::Info},
    {"Warning", LogLevel::Warning},
    {"Error", LogLevel::Error},
    {"Exception", LogLevel::Exception},
}};

} // namespace

std::string LogLevelName(LogLevel level)
{
    for (const auto& [name, value] : Names) {
        if (value == level) {
            return std::string(name);
        }
    }
    return std::to_string(static_cast<std::int32_t>(level));
}

LogLevel ParseLogLevel(std::string_view text)
{
    for (const auto& [name, value] : Names) {
        if (name == text) {
            return value;
        }
    }
    // from_chars rejects a leading plus sign, so one is removed here: "+3" gives 3, which is
    // Warning.
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
    }
    std::int32_t number = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // The end check refuses trailing characters such as "3x"; a number outside 32 bits sets error.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        Raise(ArgumentException(fmt::format("Requested value '{}' was not found.", text), "value"));
    }
    // No range check: a number without a named level is accepted as it is.
    return static_cast<LogLevel>(number);
}

} // namespace Quillhaven::QuillCore::Logging
