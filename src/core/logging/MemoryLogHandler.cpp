#include "core/logging/MemoryLogHandler.hpp"

namespace Quillhaven::QuillCore::Logging {

MemoryLogHandler::MemoryLogHandler(std::int32_t maxSize, LocalClock clock) : _maxSize(maxSize), _clock(std::move(clock))
{
}

void MemoryLogHandler::Log(std::string_view tag, LogLevel logLevel, std::string_view message)
{
    _records.emplace_back(ReadClock(_clock), std::string(tag), logLevel, std::string(message));
    const std::int32_t size = _records.back().Size;
    // Listeners see the size without the new record; it is counted after them, even when one fails, so
    // the size always matches the kept records.
    try {
        _onLogReceived.Raise(_records.back());
    } catch (...) {
        _currentSize += size;
        Evict();
        throw;
    }
    _currentSize += size;
    Evict();
}

void MemoryLogHandler::Evict()
{
    while (_currentSize > _maxSize && !_records.empty()) {
        _currentSize -= _records.front().Size;
        _records.pop_front();
    }
}

std::string MemoryLogHandler::GetFullLogTxt() const
{
    if (_records.empty()) {
        return {};
    }
    std::string text;
    for (const LogRecord& record : _records) {
        text += record.ToString();
    }
    text += '\n';
    return text;
}

Utils::Bytes MemoryLogHandler::GetFullLog() const
{
    std::string text = GetFullLogTxt();
    return Utils::Bytes(text.begin(), text.end());
}

} // namespace Quillhaven::QuillCore::Logging
