#pragma once

#include "core/logging/LogLevel.hpp"
#include "core/utils/DateTime.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace Quillhaven::QuillCore::Logging {

/// Where handlers take the time of a message from; empty means Utils::DateTime::Now().
using LocalClock = std::function<Utils::DateTime()>;
Utils::DateTime ReadClock(const LocalClock& clock);

/// One log message. Its line form is "[{time}] [{tag}] [{level}] {message}\n" where the time is the
/// local clock reading written "yyyy-MM-dd HH:mm:ss" (24-hour, whole seconds, the same in every locale),
/// e.g. "[2024-03-07 18:05:09] [QuillCoreHttp] [Warning] request timed out\n". The parser reads exactly
/// that form back.
class LogRecord {
public:
    /// The header a line must start with (at the start of the text or of any line in it).
    static constexpr std::string_view HeaderExpression = R"(^\[([^\]]+)\] \[([^\]]+)\] \[([^\]]+)\] )";

    /// A record of the given local time; Size is its estimated memory footprint.
    LogRecord(const Utils::DateTime& localTime, std::string tag, LogLevel level, std::string message);
    /// Parses a log line. Failures raise format errors: "Can't parse log line: {0}",
    /// "Can't parse {0} as DateTime" and "Can't parse {0} as LogLevel" (the last two with the cause inside).
    /// The message is the rest of the header's line, its line feed included when it has one; Size is 0.
    explicit LogRecord(std::string_view logLine);

    static std::string ToLogLine(const Utils::DateTime& dateTime, std::string_view tag, LogLevel level,
                                 std::string_view message);
    /// Seconds as Time holds them: the local clock reading counted as if it were UTC.
    static std::string ToLogLine(std::int64_t seconds, std::string_view tag, LogLevel level,
                                 std::string_view message);
    /// The record's line.
    std::string ToString() const { return ToLogLine(Time, Tag, Level, Message); }

    /// Seconds from 1970-01-01 00:00:00 to the local clock reading, truncated.
    std::int64_t Time = 0;
    std::string Tag;
    LogLevel Level = LogLevel::Undefined;
    std::string Message;
    /// 8 + 2 x (UTF-16 units of Message and Tag) + 2 x 4 bytes; 0 for parsed records.
    std::int32_t Size = 0;

private:
    static constexpr std::int32_t _charSize = 2;
    static constexpr std::int32_t _intSize = 4;
    static constexpr std::int32_t _longSize = 8;
};

} // namespace Quillhaven::QuillCore::Logging
