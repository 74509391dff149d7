#pragma once

#include "core/flogs/FlogsConfig.hpp"
#include "core/flogs/IFlogsManager.hpp"
#include "core/network/HttpResponseMessage.hpp"
#include "core/tasks/QuillTaskCompletionSource.hpp"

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
/// The answer's body as text (empty when it has none). An answer in a charset we cannot read fails `result`,
/// rather than leaving the send pending for ever, and gives nothing.
std::optional<std::string> AnswerTextOrFail(const HttpSystem::HttpResponseMessage* answer,
                                            QuillTasks::QuillTaskCompletionSource<>& result);

} // namespace Quillhaven::QuillCore::Flogs::Detail
