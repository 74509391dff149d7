#pragma once

#include "engine/render/Texture.hpp"
#include "engine/runtime/Math.hpp"

#include <string>

namespace Engine::Render {

class RenderContext;

enum class TextAlign { Left, Center, Right };

/// Everything that decides how a text looks once rasterised. Opacity is not part of it: it is applied when
/// the picture is drawn, so fading a text never rasterises it again.
struct TextSettings {
    std::string text;
    bool rich = false;
    float fontSize = 36;       ///< in font units
    float pixelsPerUnit = 1;   ///< screen pixels per font unit (a canvas's scale factor)
    Color color = Color::White();  ///< its alpha is ignored (see above)
    bool bold = false;
    bool italic = false;
    TextAlign align = TextAlign::Center;
    int wrapWidth = 0;         ///< in pixels; 0 keeps every line whole
    float lineSpacing = 1;

    friend bool operator==(const TextSettings&, const TextSettings&) = default;
};

/// A rasterised text. `layoutWidth` x `height` is the block the lines are aligned in; the texture may reach a
/// little further right where an italic glyph leans out of it.
struct TextPicture {
    TexturePtr texture;
    int layoutWidth = 0;
    int height = 0;
};

/// Lays the text out (line breaks, word wrap, alignment of the lines within the block) and rasterises it
/// into one texture. Empty text, or text without a usable font, gives a picture without a texture.
TextPicture RasterizeText(RenderContext& context, const TextSettings& settings);

} // namespace Engine::Render
