/*
 * Finds interface elements in a parsed state dump by walking its `ui` array in order. A dump that
 * is not an object, or has no `ui`, counts as showing nothing, so a lookup there gives null or an
 * empty result.
 */
#include "StateDumpView.hpp"

namespace E2E {

const nlohmann::json* StateDumpView::Element(std::string_view path) const
{
    if (!Valid() || !_dump.contains("ui")) {
        return nullptr;
    }
    for (const nlohmann::json& element : _dump["ui"]) {
        // The first match wins, and the returned pointer reaches into _dump, so it must not
        // outlive this view.
        if (element.value("path", "") == path) {
            return &element;
        }
    }
    return nullptr;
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
        if (path.starts_with(prefix)) {
            paths.push_back(std::move(path));
        }
    }
    return paths;
}

} // namespace E2E
