#pragma once

#include "core/flogs/FlogsConfig.hpp"
#include "core/flogs/IFlogsManager.hpp"

#include <string>
#include <string_view>

namespace Quillhaven::QuillCore::Flogs::Detail {

/// Refuses an empty log type or log with argument-null errors naming them.
void CheckLogArguments(const std::string& logType, const std::string& log);
/// Appends the pair; a key already present raises the duplicate-key argument error.
void AppendField(FlogsFields& fields, std::string_view key, std::string value);

} // namespace Quillhaven::QuillCore::Flogs::Detail
