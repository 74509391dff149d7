/*
 * Answers questions about one state dump by looking up UI elements by path and stored preferences
 * by key. Absent data gives an empty answer (null, false, no value or empty text) instead of an
 * exception, so a check can ask for an element that may not be on screen.
 */
#include "robot/StateDumpView.hpp"

namespace E2E {

// The pointer leads into the dump held by this view and must not outlive it. The first element
// with the path wins.
const nlohmann::json* StateDumpView::Element(std::string_view path) const
{
    if (!Valid() || !_dump.contains("ui")) {
        return nullptr;
    }
    for (const nlohmann::json& element : _dump["ui"]) {
        if (element.value("path", "") == path) {
            return &element;
        }
    }
    return nullptr;
}

std::string StateDumpView::Scene() const { return Valid() ? _dump.value("scene", "") : std::string(); }

nlohmann::json StateDumpView::Pref(std::string_view key) const
{
    // The keys are tested first because [] on a const JSON object requires them to exist. A
    // preference stored as null looks the same as an absent one.
    if (!Valid() || !_dump.contains("prefs") || !_dump["prefs"].contains(key)) {
        return nullptr;
    }
    return _dump["prefs"][std::string(key)];
}

bool StateDumpView::Interactable(std::string_view path) const
{
    const nlohmann::json* element = Element(path);
    // Both flags have to be present and true; a missing one counts as false.
    return element != nullptr && element->value("button", false) && element->value("interactable", false);
}

std::optional<std::array<double, 4>> StateDumpView::Rect(std::string_view path) const
{
    const nlohmann::json* element = Element(path);
    if (element == nullptr || !element->contains("rect") || (*element)["rect"].size() != 4) {
        return std::nullopt;
    }
    const nlohmann::json& rect = (*element)["rect"];
    return std::array<double, 4>{rect[0].get<double>(), rect[1].get<double>(), rect[2].get<double>(),
                                 rect[3].get<double>()};
}

std::string StateDumpView::Text(std::string_view path) const
{
    const nlohmann::json* element = Element(path);
    return element != nullptr ? element->value("text", "") : std::string();
}

std::vector<std::string> StateDumpView::PathsStartingWith(std::string_view prefix) const
{
    std::vector<std::string> paths;
    if (!Valid() || !_dump.contains("ui")) {
        return paths;
    }
    for (const nlohmann::json& element : _dump["ui"]) {
        std::string path = element.value("path", "");
        // Compares plain text, not path segments: the prefix "A/B" also finds "A/Bc".
        if (path.starts_with(prefix)) {
            paths.push_back(std::move(path));
        }
    }
    return paths;
}

} // namespace E2E
