/*
 * Interface that maps a tag to a LogLevel, with a separate yes-or-no query for the same tag.
 */
#pragma once

#include "core/logging/LogLevel.hpp"

#include <string_view>

namespace Quillhaven::QuillCore::Logging {

class ILogLevelsProvider {
public:
    virtual ~ILogLevelsProvider() = default;
    virtual LogLevel GetLogLevel(std::string_view tag) const = 0;
    virtual bool HasLogLevel(std::string_view tag) const = 0;
};

} // namespace Quillhaven::QuillCore::Logging
