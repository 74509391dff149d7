#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Sink {

using Fields = std::vector<std::pair<std::string, std::string>>;

/// What the sink saw of one request, independent of the HTTP server.
struct SinkRequest {
    std::string method;
    std::string path;
    std::string query;  ///< the raw query, without '?'
    Fields headers;
    std::string body;
};

enum class RequestKind { Event, LogV2, LogV1, Unknown };

std::string KindName(RequestKind kind);

/// The verdict on one request. Problems are sentences; an empty list means the request matches the wire
/// format its kind requires.
struct WireCheck {
    RequestKind kind = RequestKind::Unknown;
    std::vector<std::string> problems;
    /// Events: the body's single object. Logs: {"project", "type", "v"?, "log"} and the caller's fields.
    nlohmann::ordered_json details = nlohmann::ordered_json::object();
    /// The event type or the log type, for the summary line.
    std::string label;
};

/// Events nest far less; a deeper body is refused before it is parsed, since a JSON value is copied and
/// written out recursively, and a deep enough one ends the sink with a stack overflow.
constexpr std::size_t MaxJsonDepth = 64;

/// The deepest nesting of arrays and objects in a JSON text, counted without parsing it (brackets inside
/// strings do not count).
std::size_t JsonNestingDepth(std::string_view json);

/// Decodes percent escapes (and '+' as a space when plusAsSpace); malformed escapes are kept as they are.
std::string UrlDecode(std::string_view text, bool plusAsSpace);
/// "a=1&b=2" into ordered pairs, decoded; a piece without '=' gives an empty value.
Fields ParseFields(std::string_view text, bool plusAsSpace);

/// Classifies the request by its path ("/event", "/addlog") and content type and checks it.
WireCheck CheckRequest(const SinkRequest& request);

} // namespace Sink
