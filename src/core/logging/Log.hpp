#pragma once

#include "core/logging/LogLevel.hpp"

#include <string>

namespace Quillhaven::QuillCore::Logging {

/// What an ILogResponsible makes of a message. The hub passes Tag, LogLevel and Message on and does not
/// look at DoLog.
struct Log {
    bool DoLog = false;
    std::string Tag;
    Logging::LogLevel LogLevel = Logging::LogLevel::Undefined;
    std::string Message;

    /// DoLog false, empty tag and message, level Undefined.
    static const Log None;
};

inline const Log Log::None{};

} // namespace Quillhaven::QuillCore::Logging
