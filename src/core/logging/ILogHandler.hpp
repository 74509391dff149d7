#pragma once

#include "core/logging/LogLevel.hpp"

#include <string_view>

namespace Quillhaven::QuillCore::Logging {

/// An output of the log hub. Init and Uninit bracket its registration; texts passed to Log are transient.
class ILogHandler {
public:
    virtual ~ILogHandler() = default;
    virtual void Init() = 0;
    virtual void Uninit() = 0;
    virtual void Log(std::string_view tag, LogLevel logLevel, std::string_view message) = 0;
};

} // namespace Quillhaven::QuillCore::Logging
