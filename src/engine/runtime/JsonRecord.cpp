#include "engine/runtime/JsonRecord.hpp"

#include <fmt/format.h>

namespace Engine::Json {

FieldError::FieldError(std::string path, std::string problem)
    : std::runtime_error(path.empty() ? problem : path + ": " + problem), _path(std::move(path)),
      _problem(std::move(problem))
{
}

namespace {

// Thrown out of the parser's callback: it ends the parse at the first value that nests too deeply.
struct NestedTooDeeply {};

} // namespace

nlohmann::json Parse(std::string_view text, std::string_view resourceName, int maxNesting)
{
    try {
        // The callback sees every array and object as it opens, with the number of those around it, so a deep
        // text stops there, before anything deeper is built.
        return nlohmann::json::parse(text.begin(), text.end(),
                                     [maxNesting](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
                                         const bool opens = event == nlohmann::json::parse_event_t::object_start ||
                                                            event == nlohmann::json::parse_event_t::array_start;
                                         if (opens && depth >= maxNesting) {
                                             throw NestedTooDeeply{};
                                         }
                                         return true;
                                     });
    } catch (const NestedTooDeeply&) {
        throw JsonError(fmt::format("{}: invalid JSON: arrays and objects nest more than {} levels deep", resourceName,
                                    maxNesting));
    } catch (const nlohmann::json::parse_error& error) {
        // nlohmann reports the byte offset just past the problem; turn it into a line and column.
        std::size_t offset = error.byte == 0 ? 0 : std::min<std::size_t>(error.byte - 1, text.size());
        std::size_t line = 1;
        std::size_t column = 1;
        for (std::size_t i = 0; i < offset; ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        std::string message = error.what();
        // Keep only the library's explanation after its "parse error ...: " prefix.
        if (auto pos = message.find("syntax error"); pos != std::string::npos) {
            message = message.substr(pos);
        }
        throw JsonError(fmt::format("{}: invalid JSON at line {}, column {}: {}", resourceName, line, column, message));
    } catch (const nlohmann::json::out_of_range& error) {
        // A number too large for any number type ("1e400") is reported apart from syntax errors, without a
        // position; it is bad data all the same.
        std::string message = error.what();
        if (auto pos = message.find("] "); pos != std::string::npos) {
            message.erase(0, pos + 2);
        }
        throw JsonError(fmt::format("{}: invalid JSON: {}", resourceName, message));
    }
}

} // namespace Engine::Json
