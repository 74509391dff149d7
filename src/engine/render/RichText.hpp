#pragma once

#include "engine/runtime/Math.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::Render {

/// A stretch of text in one style.
struct TextRun {
    std::string text;
    bool bold = false;
    bool italic = false;
    std::optional<Color> color;  ///< overrides the label's colour
    std::optional<float> size;   ///< overrides the label's font size (same units)

    friend bool operator==(const TextRun&, const TextRun&) = default;
};

/// Splits a text marked up with <b>, <i>, <color=#rrggbb> (or #rrggbbaa) and <size=N>, each closed by its
/// own closing tag, into runs. Tags nest. A tag that is malformed or unknown, or a closing tag with nothing
/// of its kind open, stays in the text as it was written; tags left open run to the end.
std::vector<TextRun> ParseRichText(std::string_view text);

/// "#rrggbb" or "#rrggbbaa" (case-insensitive); nullopt for anything else.
std::optional<Color> ParseHexColor(std::string_view text);

} // namespace Engine::Render
