#pragma once

#include "core/flogs/FlogsConfig.hpp"
#include "core/flogs/IFlogsManager.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace Quillhaven::QuillCore::Flogs::Detail {

/// Refuses an empty log type or log with argument-null errors naming them.
void CheckLogArguments(const std::string& logType, const std::string& log);
/// Appends the pair; a key already present raises the duplicate-key argument error.
void AppendField(FlogsFields& fields, std::string_view key, std::string value);
/// The checks both protocol versions make first, then the caller's fields (a copy; none: an empty map)
/// followed by "project" and "type".
FlogsFields ReportFields(const std::string& logType, const std::string& log,
                         const std::optional<FlogsFields>& additionalFields, const std::string& projectName);

} // namespace Quillhaven::QuillCore::Flogs::Detail
