// The log-line parser.
//
// Properties: a refused line raises a format error; a parsed record written as a line and parsed again
// gives the same time, tag, level and message (the written line always ends its message with a line feed,
// and the parsed message keeps it).

#include "common/FuzzCheck.hpp"
#include "core/errors/SystemExceptions.hpp"
#include "core/logging/LogRecord.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

using Quillhaven::QuillCore::FormatException;
using Quillhaven::QuillCore::Logging::LogRecord;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<LogRecord> record;
    try {
        record.emplace(text);
    } catch (const FormatException&) {
        return 0;
    }
    const std::size_t feed = record->Message.find('\n');
    FUZZ_CHECK(feed == std::string::npos || feed + 1 == record->Message.size(),
               "a message runs past its line: " + record->Message);
    FUZZ_CHECK(!record->Tag.empty() && record->Tag.find(']') == std::string::npos, "tag: " + record->Tag);

    std::string line = record->ToString();
    std::optional<LogRecord> again;
    try {
        again.emplace(line);
    } catch (const FormatException& error) {
        Fuzz::Fail("a written line is parsed again", error.Message() + " in " + line);
    }
    std::string message = record->Message.ends_with('\n') ? record->Message : record->Message + '\n';
    FUZZ_CHECK(again->Time == record->Time, "time of " + line);
    FUZZ_CHECK(again->Tag == record->Tag, "tag of " + line);
    FUZZ_CHECK(again->Level == record->Level, "level of " + line);
    FUZZ_CHECK(again->Message == message, "message of " + line);
    // The message keeps its line feed, so the next line written holds one more; from there on nothing changes.
    FUZZ_CHECK(LogRecord(again->ToString()).Message == again->Message, "a message grows when written again: " + line);
    return 0;
}
