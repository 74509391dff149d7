#pragma once

#include "core/logging/Log.hpp"
#include "core/logging/LogLevel.hpp"

#include <string_view>

namespace Quillhaven::QuillCore::Logging {

/// Rewrites each message once before the hub hands it to the handlers.
class ILogResponsible {
public:
    virtual ~ILogResponsible() = default;
    virtual Logging::Log Log(std::string_view tag, LogLevel logLevel, std::string_view message) = 0;
};

/// Passes every message on unchanged (DoLog false).
class DefaultLogResponsible : public ILogResponsible {
public:
    Logging::Log Log(std::string_view tag, LogLevel logLevel, std::string_view message) override
    {
        return Logging::Log{false, std::string(tag), logLevel, std::string(message)};
    }
};

} // namespace Quillhaven::QuillCore::Logging
