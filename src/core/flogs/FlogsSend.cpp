/*
 * Holds the steps both protocol versions share: checking and collecting the fields before a send,
 * and reading the answer after it. Failures in the first part are raised to the sender, while a
 * failure to read the answer goes straight into the completion source.
 */
#include "core/flogs/FlogsSend.hpp"

#include "core/errors/SystemExceptions.hpp"
#include "core/network/HttpUtils.hpp"

#include <fmt/format.h>

namespace Quillhaven::QuillCore::Flogs::Detail {

void CheckLogArguments(const std::string& logType, const std::string& log)
{
    // The type is checked first, so when both are empty the error names logType.
    if (logType.empty()) {
        Raise(ArgumentNullException("logType"));
    }
    if (log.empty()) {
        Raise(ArgumentNullException("log"));
    }
}

void AppendField(FlogsFields& fields, std::string_view key, std::string value)
{
    // Without this check the assignment below would silently replace a caller's "project" or
    // "type".
    if (fields.contains(key)) {
        Raise(ArgumentException(fmt::format("An item with the same key has already been added. Key: {0}", key)));
    }
    fields[key] = std::move(value);
}

FlogsFields ReportFields(const std::string& logType, const std::string& log,
                         const std::optional<FlogsFields>& additionalFields, const std::string& projectName)
{
    CheckLogArguments(logType, log);
    FlogsFields fields = additionalFields.value_or(FlogsFields());
    AppendField(fields, "project", projectName);
    AppendField(fields, "type", logType);
    return fields;
}

std::optional<std::string> AnswerTextOrFail(const HttpSystem::HttpResponseMessage* answer,
                                            QuillTasks::QuillTaskCompletionSource<>& result)
{
    try {
        // A missing body becomes an empty string, which keeps nullopt for the case where result is
        // already rejected.
        return HttpSystem::HttpUtils::AsyncContentAsText(answer).value_or(std::string());
    } catch (...) {
        result.SetError(ToException(std::current_exception()));
        return std::nullopt;
    }
}

} // namespace Quillhaven::QuillCore::Flogs::Detail
