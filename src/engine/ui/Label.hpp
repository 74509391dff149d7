#pragma once

#include "engine/render/TextRaster.hpp"
#include "engine/ui/Graphic.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace Engine::UI {

enum class VerticalAlign { Top, Middle, Bottom };

/// Text in DejaVu Sans laid out in its element's rectangle. The rasterised text is kept until the text, its
/// size, colour, style, alignment or the wrapping width changes; fading or moving a label, or tinting it,
/// never rasterises it again. Text that does not fit overflows the rectangle.
///
/// Template fields ("Label"; "RichLabel" is the same with richText on): "text"; "fontSize" (canvas units,
/// default 36); "bold", "italic" (bool); "richText" (bool: <b>, <i>, <color=#rrggbb> and <size=N> tags);
/// "align" ("left", "center" or "right", default "center"); "verticalAlign" ("top", "middle" or
/// "bottom", default "middle"); "wrap" (bool, default true: lines break at the rectangle's width);
/// "lineSpacing" (default 1); "color", "alpha", "raycastTarget" (default false: text lets the pointer
/// through to what lies below).
class Label : public Graphic {
public:
    Label() : Graphic(false) {}

    void Deserialize(const TemplateFields& fields) override;

    const std::string& Text() const { return _text; }
    void SetText(std::string text) { _text = std::move(text); }
    float FontSize() const { return _fontSize; }
    void SetFontSize(float size);
    bool Bold() const { return _bold; }
    void SetBold(bool bold) { _bold = bold; }
    bool Italic() const { return _italic; }
    void SetItalic(bool italic) { _italic = italic; }
    bool RichText() const { return _rich; }
    void SetRichText(bool rich) { _rich = rich; }
    Render::TextAlign Align() const { return _align; }
    void SetAlign(Render::TextAlign align) { _align = align; }
    VerticalAlign GetVerticalAlign() const { return _verticalAlign; }
    void SetVerticalAlign(VerticalAlign align) { _verticalAlign = align; }
    bool Wrap() const { return _wrap; }
    void SetWrap(bool wrap) { _wrap = wrap; }
    float LineSpacing() const { return _lineSpacing; }
    void SetLineSpacing(float spacing);

    /// How often this label's text has been rasterised.
    std::int64_t RasterizeCount() const { return _rasterizeCount; }

    void Draw(UIDrawContext& context, const Affine2& toScreen, const UIRect& rect) override;

private:
    std::string _text;
    float _fontSize = 36;
    bool _bold = false;
    bool _italic = false;
    bool _rich = false;
    Render::TextAlign _align = Render::TextAlign::Center;
    VerticalAlign _verticalAlign = VerticalAlign::Middle;
    bool _wrap = true;
    float _lineSpacing = 1;

    std::optional<Render::TextSettings> _rasterized;
    Render::TextPicture _picture;
    std::int64_t _rasterizeCount = 0;
};

} // namespace Engine::UI
