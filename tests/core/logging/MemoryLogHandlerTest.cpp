/*
 * Exercises the in-memory log handler: how it keeps its records within a byte budget, what
 * listeners see while a record is being added, and how the whole log is written out as text or
 * bytes. Each handler gets its budget and a clock function, and the tests then log, read the
 * records back and compare CurrentSize() with multiples of RecordSize. Messages() reduces the kept
 * records to their texts, oldest first.
 */
#include "core/logging/LogRecord.hpp"
#include "core/logging/MemoryLogHandler.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace Quillhaven::QuillCore::Logging;
using Quillhaven::QuillCore::Utils::DateTime;
using Quillhaven::QuillCore::Utils::DateTimeKind;

namespace {

// The clock passed to each handler returns this fixed time, which lets the full log be compared as
// an exact string.
const DateTime Now(2024, 3, 7, 18, 5, 9, DateTimeKind::Local);
// Tag "T" and a four-character message: 8 + 2 x 5 + 8 = 26 bytes.
constexpr std::int32_t RecordSize = 26;

std::vector<std::string> Messages(const MemoryLogHandler& handler)
{
    std::vector<std::string> out;
    for (const LogRecord& record : handler.LogRecords()) {
        out.push_back(record.Message);
    }
    return out;
}

} // namespace

TEST(MemoryLogHandlerTest, EvictsTheOldestRecordsToStayWithinTheBudget)
{
    MemoryLogHandler handler(3 * RecordSize, [] { return Now; });
    for (const char* message : {"msg1", "msg2", "msg3"}) {
        handler.Log("T", LogLevel::Info, message);
    }
    EXPECT_EQ(handler.CurrentSize(), 3 * RecordSize);
    EXPECT_EQ(Messages(handler), (std::vector<std::string>{"msg1", "msg2", "msg3"}));

    handler.Log("T", LogLevel::Info, "msg4");
    EXPECT_EQ(Messages(handler), (std::vector<std::string>{"msg2", "msg3", "msg4"}));
    EXPECT_EQ(handler.CurrentSize(), 3 * RecordSize);

    // A big record pushes out as many old ones as it takes.
    handler.Log("T", LogLevel::Info, std::string(17, 'x')); // 8 + 2 x 18 + 8: two records' worth
    // The new record counts 52 bytes on top of the 78 held, 130 in all. Dropping msg2 leaves 104
    // and dropping msg3 leaves 78, which fits, so msg4 stays.
    EXPECT_EQ(Messages(handler), (std::vector<std::string>{"msg4", std::string(17, 'x')}));
    EXPECT_EQ(handler.CurrentSize(), 3 * RecordSize);
}

TEST(MemoryLogHandlerTest, RecordLargerThanTheBudgetIsStillAnnounced)
{
    // One byte short of a single record: msg1 can't be kept, yet listeners must still receive it.
    MemoryLogHandler handler(RecordSize - 1, [] { return Now; });
    std::vector<std::string> received;
    handler.OnLogReceived().Add([&](const LogRecord& record) { received.push_back(record.Message); });
    handler.Log("T", LogLevel::Warning, "msg1");
    EXPECT_TRUE(handler.LogRecords().empty());
    EXPECT_EQ(handler.CurrentSize(), 0);
    EXPECT_EQ(received, std::vector<std::string>{"msg1"});
}

// The record is in the list when it is announced, and its size is counted only after the listeners ran.
TEST(MemoryLogHandlerTest, ListenerSeesTheRecordBeforeItsSizeIsCounted)
{
    MemoryLogHandler handler(RecordSize, [] { return Now; });
    std::vector<std::int64_t> sizes;
    std::vector<std::size_t> counts;
    handler.OnLogReceived().Add([&](const LogRecord&) {
        sizes.push_back(handler.CurrentSize());
        counts.push_back(handler.LogRecords().size());
    });
    handler.Log("T", LogLevel::Info, "msg1");
    handler.Log("T", LogLevel::Info, "msg2");
    // During the second call msg1 is still held and counted, so the listener reads 26 bytes but
    // two records. Eviction of msg1 comes after the listeners.
    EXPECT_EQ(sizes, (std::vector<std::int64_t>{0, RecordSize}));
    EXPECT_EQ(counts, (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(Messages(handler), std::vector<std::string>{"msg2"});
    EXPECT_EQ(handler.CurrentSize(), RecordSize);
}

TEST(MemoryLogHandlerTest, FailingListenerStillLeavesTheBudgetKept)
{
    MemoryLogHandler handler(RecordSize, [] { return Now; });
    handler.Log("T", LogLevel::Info, "msg1");
    handler.OnLogReceived().Add([](const LogRecord&) { throw std::runtime_error("listener failed"); });
    // The listener's exception reaches the caller, but msg2 stays and msg1 is still evicted, so an
    // error on the way out must not skip the size accounting.
    EXPECT_THROW(handler.Log("T", LogLevel::Info, "msg2"), std::runtime_error);
    EXPECT_EQ(Messages(handler), std::vector<std::string>{"msg2"});
    EXPECT_EQ(handler.CurrentSize(), RecordSize);
}

TEST(MemoryLogHandlerTest, FullLogIsEveryLineAndOneMoreLineFeed)
{
    MemoryLogHandler handler(1000, [] { return Now; });
    // An empty log gives empty text, without the extra line feed that ends a log with records.
    EXPECT_EQ(handler.GetFullLogTxt(), "");
    EXPECT_TRUE(handler.GetFullLog().empty());
    handler.Log("Board", LogLevel::Info, "first");
    handler.Log("Net", LogLevel::Error, "second");
    const std::string expected = "[2024-03-07 18:05:09] [Board] [Info] first\n"
                                 "[2024-03-07 18:05:09] [Net] [Error] second\n\n";
    EXPECT_EQ(handler.GetFullLogTxt(), expected);
    std::vector<std::uint8_t> bytes = handler.GetFullLog();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
}
