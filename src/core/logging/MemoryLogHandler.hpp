#pragma once

#include "core/logging/ILogHandler.hpp"
#include "core/logging/ILogRecordsProvider.hpp"
#include "core/logging/LogRecord.hpp"
#include "core/utils/TextEncoding.hpp"
#include "engine/runtime/Event.hpp"

#include <cstdint>
#include <list>
#include <string>

namespace Quillhaven::QuillCore::Logging {

/// Keeps the latest records in memory within a byte budget (the records' Size estimates): after each
/// message the oldest records go until the sum fits again, so one record larger than the budget evicts
/// itself too. Accepts messages with or without Init.
class MemoryLogHandler final : public ILogHandler, public ILogRecordsProvider {
public:
    explicit MemoryLogHandler(std::int32_t maxSize, LocalClock clock = {});

    void Init() override {}
    void Uninit() override {}
    /// Appends the record, raises OnLogReceived with it, then counts its size and evicts down to the budget
    /// (also when a listener raised an error, which then propagates).
    void Log(std::string_view tag, LogLevel logLevel, std::string_view message) override;

    const std::list<LogRecord>& LogRecords() const override { return _records; }
    Engine::Event<const LogRecord&>& OnLogReceived() override { return _onLogReceived; }
    std::int64_t CurrentSize() const { return _currentSize; }
    std::int32_t MaxSize() const { return _maxSize; }

    /// Every kept record's line, oldest first, and one more line feed; empty with no record.
    std::string GetFullLogTxt() const;
    Utils::Bytes GetFullLog() const;

private:
    void Evict();

    const std::int32_t _maxSize;
    LocalClock _clock;
    std::int64_t _currentSize = 0;
    std::list<LogRecord> _records;
    Engine::Event<const LogRecord&> _onLogReceived;
};

} // namespace Quillhaven::QuillCore::Logging
