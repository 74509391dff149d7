#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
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
    const nlohmann::json& Lobby() const { return _dump.at("lobby"); }
    /// The active scene's name; empty for an invalid dump.
    std::string Scene() const;
    /// A stored preference; a null value when it is not stored.
    nlohmann::json Pref(std::string_view key) const;

    /// The shown interface element of that path, or nullptr.
    const nlohmann::json* Element(std::string_view path) const;
    bool Shows(std::string_view path) const { return Element(path) != nullptr; }
    /// The element's text; empty when it is not shown or has none.
    std::string Text(std::string_view path) const;
    /// Whether the element is a shown button that takes presses.
    bool Interactable(std::string_view path) const;
    /// The element's rectangle in window pixels (x, y, width, height from the top left); nullopt when not shown.
    std::optional<std::array<double, 4>> Rect(std::string_view path) const;
    /// Paths of the shown elements that start with the prefix.
    std::vector<std::string> PathsStartingWith(std::string_view prefix) const;

private:
    nlohmann::json _dump;
};

} // namespace E2E
