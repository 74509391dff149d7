#pragma once

#include "core/network/EngineHttpConnection.hpp"
#include "core/network/HttpRequestMessage.hpp"
#include "core/network/HttpResponseMessage.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace Quillhaven::QuillCore::HttpSystem {

/// Writes HTTP traffic to the library log under LOG_TAG at level Info, one line per request or response.
class HttpLogger {
public:
    static constexpr std::string_view LOG_TAG = "www\u25BA";

    /// "{uri} {method}: {body text}".
    static void LogRequest(const HttpRequestMessage& request);
    /// Writes the response line once the task resolves; a rejected task writes nothing.
    static void LogResponse(const HttpResponseTaskPtr& task, bool shouldSuppressBody, std::int32_t maxResponseLength,
                            std::optional<std::string> overrideRequestUri);
    static void LogResponse(const HttpResponseTaskPtr& task,
                            std::function<bool(const HttpResponseMessagePtr&)> shouldSuppressBody,
                            std::int32_t maxResponseLength, std::optional<std::string> overrideRequestUri);
    /// Lets a lambda pick the predicate form rather than turning into a flag.
    template <class Predicate>
        requires std::is_invocable_r_v<bool, Predicate&, const HttpResponseMessagePtr&> &&
                 (!std::is_same_v<std::decay_t<Predicate>, std::function<bool(const HttpResponseMessagePtr&)>>)
    static void LogResponse(const HttpResponseTaskPtr& task, Predicate&& shouldSuppressBody,
                            std::int32_t maxResponseLength, std::optional<std::string> overrideRequestUri)
    {
        LogResponse(task, std::function<bool(const HttpResponseMessagePtr&)>(std::forward<Predicate>(shouldSuppressBody)),
                    maxResponseLength, std::move(overrideRequestUri));
    }
    /// "{uri} {data part}": the error, an empty, binary or suppressed marker, or the text with line feeds and
    /// runs of whitespace taken out.
    static void LogResponse(const HttpResponseMessage& response, bool shouldSuppressBody,
                            std::int32_t maxResponseLength, const std::optional<std::string>& overrideRequestUri);
    static void SendLog(std::string_view message);

    /// The text without its line feeds and without any run of two or more whitespace characters.
    static std::string RemoveLogBreaks(std::string_view text);
};

} // namespace Quillhaven::QuillCore::HttpSystem
