#pragma once

#include "core/logging/LogRecord.hpp"
#include "engine/runtime/Event.hpp"

#include <list>

namespace Quillhaven::QuillCore::Logging {

class ILogRecordsProvider {
public:
    virtual ~ILogRecordsProvider() = default;
    /// Oldest first.
    virtual const std::list<LogRecord>& LogRecords() const = 0;
    /// Raised with every record as it arrives (the reference is valid during the call only).
    virtual Engine::Event<const LogRecord&>& OnLogReceived() = 0;
};

} // namespace Quillhaven::QuillCore::Logging
