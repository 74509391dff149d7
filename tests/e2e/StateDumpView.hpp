#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace E2E {

/// Reads a state dump of --dump-state or a script's dump command.
class StateDumpView {
public:
    explicit StateDumpView(nlohmann::json dump) : _dump(std::move(dump)) {}

    bool Valid() const { return _dump.is_object(); }
    const nlohmann::json& Json() const { return _dump; }
    const nlohmann::json& Level() const { return _dump.at("level"); }
    const nlohmann::json& Prefs() const { return _dump.at("prefs"); }

    /// The shown interface element of that path, or nullptr.
    const nlohmann::json* Element(std::string_view path) const;
    bool Shows(std::string_view path) const { return Element(path) != nullptr; }
    /// The element's text; empty when it is not shown or has none.
    std::string Text(std::string_view path) const;
    /// Paths of the shown elements that start with the prefix.
    std::vector<std::string> PathsStartingWith(std::string_view prefix) const;

private:
    nlohmann::json _dump;
};

} // namespace E2E
