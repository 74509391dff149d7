#include "core/logging/LogRecord.hpp"

#include "core/errors/Exception.hpp"
#include "core/errors/SystemExceptions.hpp"
#include "core/utils/DateTimeExtensions.hpp"
#include "core/utils/TextEncoding.hpp"

#include <fmt/format.h>

#include <exception>
#include <limits>
#include <optional>

namespace Quillhaven::QuillCore::Logging {

using Utils::DateTime;
using Utils::DateTimeExtensions;

namespace {

struct Header {
    std::string_view time;
    std::string_view tag;
    std::string_view level;
    std::size_t end; // first character of the message
};

// One "[field]" of at least one character that is not ']', followed by the given separator.
bool ReadField(std::string_view text, std::size_t& pos, std::string_view& field)
{
    if (pos >= text.size() || text[pos] != '[') {
        return false;
    }
    std::size_t close = text.find(']', pos + 1);
    if (close == std::string_view::npos || close == pos + 1) {
        return false;
    }
    field = text.substr(pos + 1, close - pos - 1);
    if (close + 1 >= text.size() || text[close + 1] != ' ') {
        return false;
    }
    pos = close + 2;
    return true;
}

// The header pattern matched at a line start. A field cannot hold ']' but may hold a line feed, like the
// pattern's [^\]] class.
std::optional<Header> MatchAt(std::string_view text, std::size_t start)
{
    Header header{};
    std::size_t pos = start;
    if (ReadField(text, pos, header.time) && ReadField(text, pos, header.tag) && ReadField(text, pos, header.level)) {
        header.end = pos;
        return header;
    }
    return std::nullopt;
}

// Multi-line matching: the header may start the text or any line in it; the first match wins.
std::optional<Header> FindHeader(std::string_view text)
{
    std::size_t start = 0;
    while (true) {
        if (auto header = MatchAt(text, start)) {
            return header;
        }
        std::size_t feed = text.find('\n', start);
        if (feed == std::string_view::npos) {
            return std::nullopt;
        }
        start = feed + 1;
    }
}

} // namespace

DateTime ReadClock(const LocalClock& clock) { return clock ? clock() : DateTime::Now(); }

LogRecord::LogRecord(const DateTime& localTime, std::string tag, LogLevel level, std::string message)
    : Time(DateTimeExtensions::ToUnixTimestamp(localTime)),
      Tag(std::move(tag)),
      Level(level),
      Message(std::move(message))
{
    // Characters are counted as the platform's 16-bit units; a huge message saturates instead of wrapping.
    std::int64_t units = static_cast<std::int64_t>(Utils::Utf16Length(Tag) + Utils::Utf16Length(Message));
    std::int64_t size = _longSize + _charSize * units + 2 * _intSize;
    Size = size > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                           : static_cast<std::int32_t>(size);
}

LogRecord::LogRecord(std::string_view logLine)
{
    std::optional<Header> header = FindHeader(logLine);
    if (!header) {
        Raise(FormatException(fmt::format("Can't parse log line: {}", logLine)));
    }
    try {
        Time = DateTimeExtensions::ToUnixTimestamp(DateTime::Parse(header->time, Utils::DateTimeKind::Local));
    } catch (const Exception&) {
        Raise(FormatException(fmt::format("Can't parse {} as DateTime", header->time),
                              ToException(std::current_exception())));
    }
    Tag = std::string(header->tag);
    try {
        Level = ParseLogLevel(header->level);
    } catch (const Exception&) {
        Raise(FormatException(fmt::format("Can't parse {} as LogLevel", header->level),
                              ToException(std::current_exception())));
    }
    // One record a line: the message stops at the header's line feed (kept), not at the end of the text.
    std::size_t feed = logLine.find('\n', header->end);
    Message = std::string(feed == std::string_view::npos ? logLine.substr(header->end)
                                                         : logLine.substr(header->end, feed + 1 - header->end));
}

std::string LogRecord::ToLogLine(const DateTime& dateTime, std::string_view tag, LogLevel level,
                                 std::string_view message)
{
    return fmt::format("[{}] [{}] [{}] {}\n", dateTime.ToString(), tag, LogLevelName(level), message);
}

std::string LogRecord::ToLogLine(std::int64_t seconds, std::string_view tag, LogLevel level, std::string_view message)
{
    return ToLogLine(DateTimeExtensions::FromUnixTimestamp(seconds), tag, level, message);
}

} // namespace Quillhaven::QuillCore::Logging
