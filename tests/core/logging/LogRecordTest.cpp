/*
 * Tests the text form of a log record: writing it as a bracketed line, reading it back, and the
 * size computed for it. Writing keeps whole seconds only. Reading looks for a header at the start
 * of a line and takes the rest of that line, line feed included, as the message. A text without
 * such a header and a header with an unreadable part both raise a format error, told apart by its
 * message and inner exception.
 */
#include "core/errors/SystemExceptions.hpp"
#include "core/logging/LogRecord.hpp"
#include "core/utils/DateTimeExtensions.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quillhaven::QuillCore;
using namespace Quillhaven::QuillCore::Logging;
using Utils::DateTime;
using Utils::DateTimeKind;

TEST(LogRecordTest, LineFormatIsBracketedTimeTagAndLevel)
{
    DateTime time(2024, 3, 7, 18, 5, 9, 750, DateTimeKind::Local);
    EXPECT_EQ(LogRecord::ToLogLine(time, "QuillCoreHttp", LogLevel::Warning, "request timed out"),
              "[2024-03-07 18:05:09] [QuillCoreHttp] [Warning] request timed out\n");
    EXPECT_EQ(LogRecord::ToLogLine(time, "T", static_cast<LogLevel>(42), "m"), "[2024-03-07 18:05:09] [T] [42] m\n");
    std::int64_t seconds = Utils::DateTimeExtensions::ToUnixTimestamp(time);
    // An empty message still leaves the space after the level, which the reader needs: a text
    // ending right after [Info] is refused further down.
    EXPECT_EQ(LogRecord::ToLogLine(seconds, "T", LogLevel::Info, ""), "[2024-03-07 18:05:09] [T] [Info] \n");
}

TEST(LogRecordTest, LineRoundTripsIntoAnEqualRecord)
{
    struct Case {
        DateTime time;
        std::string tag;
        LogLevel level;
        std::string message;
    };
    // Chosen for what could be lost in text: milliseconds, a date before 1970, non-ASCII letters,
    // brackets inside the message, and a level without a name, which is written as 9 and read
    // back.
    const std::vector<Case> cases = {
        {DateTime(2024, 3, 7, 18, 5, 9, 999, DateTimeKind::Local), "Engine", LogLevel::Exception,
         "NullReference at Board.Update()"},
        {DateTime(1969, 12, 31, 23, 59, 59, DateTimeKind::Local), "QuillCore", LogLevel::Undefined, "before 1970"},
        {DateTime(2031, 1, 1, 0, 0, 0, DateTimeKind::Local), "Über-Tag", LogLevel::Debug, "ünïcödé [brackets] ok"},
        {DateTime(2024, 5, 5, 5, 5, 5, DateTimeKind::Local), "T", static_cast<LogLevel>(9), "unnamed level"},
    };
    for (const Case& c : cases) {
        LogRecord original(c.time, c.tag, c.level, c.message);
        std::string line = original.ToString();
        SCOPED_TRACE(line);
        LogRecord parsed(line);
        EXPECT_EQ(parsed.Time, original.Time);
        // The expected time is rebuilt without milliseconds, so 18:05:09.999 counts as 18:05:09.
        EXPECT_EQ(parsed.Time, Utils::DateTimeExtensions::ToUnixTimestamp(c.time.Date().Add(
                                   Utils::TimeSpan(c.time.Hour(), c.time.Minute(), c.time.Second()))));
        EXPECT_EQ(parsed.Tag, c.tag);
        EXPECT_EQ(parsed.Level, c.level);
        EXPECT_EQ(parsed.Message, c.message + "\n");
        EXPECT_EQ(parsed.Size, 0);
        // The parsed message keeps its line feed and ToString adds another, so the output ends in
        // two.
        EXPECT_EQ(parsed.ToString(), line + "\n");
    }
}

TEST(LogRecordTest, HeaderMayStartAnyLineOfTheText)
{
    LogRecord parsed("garbage first\n[2024-03-07 18:05:09] [Tag] [Error] the message");
    EXPECT_EQ(parsed.Tag, "Tag");
    EXPECT_EQ(parsed.Level, LogLevel::Error);
    EXPECT_EQ(parsed.Message, "the message");
}

// A log file holds one record a line (a console message with its stack trace spans several): the parsed
// message ends with the header's line, and its line feed when it has one.
TEST(LogRecordTest, MessageIsTheRestOfTheHeaderLineOnly)
{
    struct Case {
        std::string text;
        std::string message;
    };
    // With two records in one text only the first is read; the second does not raise an error.
    const std::vector<Case> cases = {
        {"[2024-03-07 18:05:09] [Engine] [Exception] NullReference\n  at Board.Update()\n", "NullReference\n"},
        {"[2024-03-07 18:05:09] [A] [Info] first\n[2024-03-07 18:05:10] [B] [Info] second\n", "first\n"},
        {"garbage first\n[2024-03-07 18:05:09] [Tag] [Info] middle\nafter", "middle\n"},
        {"[2024-03-07 18:05:09] [Tag] [Info] \nnext", "\n"},
        {"[2024-03-07 18:05:09] [Tag] [Info] no line feed", "no line feed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LogRecord(c.text).Message, c.message);
    }
}

TEST(LogRecordTest, MalformedLinesRaiseFormatErrorsNamingThePart)
{
    struct Case {
        std::string line;
        std::string message;
        bool hasInner;
    };
    // The first four do not match the header form and carry no inner error: an empty tag or a
    // leading space is enough. The rest match, but one part fails to convert: level names are
    // case-sensitive, 99999999999 exceeds 32 bits, and February 30 is no date.
    const std::vector<Case> cases = {
        {"no header at all", "Can't parse log line: no header at all", false},
        {"[2024-03-07 18:05:09] [Tag] [Info]", "Can't parse log line: [2024-03-07 18:05:09] [Tag] [Info]", false},
        {"[2024-03-07 18:05:09] [] [Info] x", "Can't parse log line: [2024-03-07 18:05:09] [] [Info] x", false},
        {" [2024-03-07 18:05:09] [Tag] [Info] x", "Can't parse log line:  [2024-03-07 18:05:09] [Tag] [Info] x",
         false},
        {"[2024-03-07 18:05:09] [Tag] [Verbose] x", "Can't parse Verbose as LogLevel", true},
        {"[2024-03-07 18:05:09] [Tag] [info] x", "Can't parse info as LogLevel", true},
        {"[2024-03-07 18:05:09] [Tag] [99999999999] x", "Can't parse 99999999999 as LogLevel", true},
        {"[yesterday] [Tag] [Info] x", "Can't parse yesterday as DateTime", true},
        {"[2024-02-30 10:00:00] [Tag] [Info] x", "Can't parse 2024-02-30 10:00:00 as DateTime", true},
    };
    for (const Case& c : cases) {
        try {
            LogRecord record(c.line);
            FAIL() << "parsed " << c.line;
        } catch (const FormatException& error) {
            EXPECT_EQ(error.Message(), c.message);
            EXPECT_EQ(error.InnerException() != nullptr, c.hasInner) << c.line;
        }
    }
    // A number is accepted in place of a level name, and 3 is Warning.
    EXPECT_EQ(LogRecord("[2024-03-07 18:05:09] [Tag] [3] x").Level, LogLevel::Warning);
}

TEST(LogRecordTest, SizeCountsSixteenBitCharacters)
{
    DateTime time(2024, 1, 1);
    EXPECT_EQ(LogRecord(time, "", LogLevel::Info, "").Size, 16);
    EXPECT_EQ(LogRecord(time, "Tag", LogLevel::Info, "hello").Size, 16 + 2 * 8);
    // Counts UTF-16 units, not bytes: the three Cyrillic letters take 3 and the four-byte
    // character takes 2, so the size is 16 + 2 * 5 = 26.
    EXPECT_EQ(LogRecord(time, "ТЕГ", LogLevel::Info, "\xF0\x9F\x98\x80").Size, 16 + 2 * (3 + 2));
    EXPECT_EQ(LogRecord(time, "T", LogLevel::Info, "m").Time, Utils::DateTimeExtensions::ToUnixTimestamp(time));
}
