#pragma once

#include "core/errors/Exception.hpp"
#include "core/errors/SystemExceptions.hpp"
#include "core/tasks/QuillTaskCompletionSource.hpp"
#include "core/utils/TypeExtentions.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace Quillhaven::QuillCore::Utils {

/// Null checks and defaulted reads over nlohmann-json values (nlohmann::json and nlohmann::ordered_json).
/// A null pointer is an absent node.
class JsonNodeExtensions {
public:
    template <class Json>
    static bool IsNull(const Json* token)
    {
        return token == nullptr || token->is_null();
    }
    /// Also true for an empty array, object or string.
    template <class Json>
    static bool IsNullOrEmpty(const Json* token)
    {
        if (IsNull(token)) {
            return true;
        }
        return ((token->is_array() || token->is_object()) && token->empty())
               || (token->is_string() && token->template get_ref<const typename Json::string_t&>().empty());
    }

    /// The node at path ("a.b[2].c": member names separated by dots, array indices in brackets; empty:
    /// the token itself) or nullptr when some step is missing. A malformed path raises an argument error.
    template <class Json>
    static const Json* SelectToken(const Json* token, std::string_view path)
    {
        const Json* node = token;
        std::size_t pos = 0;
        while (node != nullptr && pos < path.size()) {
            if (path[pos] == '.') {
                ++pos;
                continue;
            }
            if (path[pos] == '[') {
                std::size_t close = path.find(']', pos);
                std::optional<std::size_t> index = close == std::string_view::npos
                                                       ? std::nullopt
                                                       : ParseIndex(path.substr(pos + 1, close - pos - 1));
                if (!index) {
                    RaiseBadPath(path);
                }
                node = node->is_array() && *index < node->size() ? &(*node)[*index] : nullptr;
                pos = close + 1;
                continue;
            }
            std::size_t end = path.find_first_of(".[", pos);
            std::string name(path.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
            if (node->is_object()) {
                auto it = node->find(name);
                node = it == node->end() ? nullptr : &*it;
            } else {
                node = nullptr;
            }
            pos = end == std::string_view::npos ? path.size() : end;
        }
        return node;
    }

    /// The node at path converted to T, or defaultValue when it is absent or null. A node that does not
    /// convert raises a format error.
    template <class T, class Json>
    static T ValueOrDefault(const Json* token, std::string_view path, T defaultValue)
    {
        const Json* node = SelectToken(token, path);
        if (IsNull(node)) {
            return defaultValue;
        }
        return Convert<T>(*node);
    }
    template <class T, class Json>
    static std::optional<T> ValueOrNull(const Json* token)
    {
        if (IsNull(token)) {
            return std::nullopt;
        }
        return Convert<T>(*token);
    }

    /// The body text of an HTTP response parsed as a JSON object. Response is any message type whose Content()
    /// gives a pointer to a body with ReadAsString(). Bodies reach their callers complete, so the task is
    /// settled before it is returned; it rejects with a format error when the response has no body or the
    /// body is not a JSON object.
    template <class Response>
    static QuillTasks::QuillTaskPtr<nlohmann::json> AsyncContentAsJson(const Response& response)
    {
        QuillTasks::QuillTaskCompletionSource<nlohmann::json> source;
        const auto& content = response.Content();
        if (!content) {
            source.SetError(std::make_shared<FormatException>("The response has no body to read as JSON"));
            return source.ResultTask();
        }
        nlohmann::json parsed = nlohmann::json::parse(content->ReadAsString(), nullptr, false);
        if (!parsed.is_object()) {
            source.SetError(std::make_shared<FormatException>(
                parsed.is_discarded() ? "The response body is not valid JSON" : "The response body is not a JSON object"));
            return source.ResultTask();
        }
        source.SetValue(std::move(parsed));
        return source.ResultTask();
    }

private:
    template <class T, class Json>
    static T Convert(const Json& node)
    {
        try {
            return node.template get<T>();
        } catch (const nlohmann::json::exception& error) {
            Raise(FormatException(fmt::format("Cannot read the JSON value {} as {}: {}", node.dump(),
                                              TypeExtentions::ReadableName<T>(), error.what())));
        }
    }
    static std::optional<std::size_t> ParseIndex(std::string_view digits);
    [[noreturn]] static void RaiseBadPath(std::string_view path);
};

} // namespace Quillhaven::QuillCore::Utils
