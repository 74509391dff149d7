/*
 * Draws text as a textured quad and keeps the rasterised picture between frames. Draw gathers
 * everything that shapes the picture into a TextSettings and rasterises again only when it differs
 * from the last one used. It then places the picture in the rectangle by the two alignments,
 * converting pixels back to canvas units.
 */
#include "engine/ui/Label.hpp"

#include "engine/render/RenderContext.hpp"
#include "engine/runtime/TemplateFields.hpp"

#include <cmath>

namespace Engine::UI {

void Label::Deserialize(const TemplateFields& fields)
{
    Graphic::Deserialize(fields);
    fields.Read("text", _text);
    // The current value serves as the default, so a missing field changes nothing, and the setter
    // filters out unusable sizes.
    SetFontSize(fields.Get<float>("fontSize", _fontSize));
    fields.Read("bold", _bold);
    fields.Read("italic", _italic);
    fields.Read("richText", _rich);
    fields.Read("wrap", _wrap);
    SetLineSpacing(fields.Get<float>("lineSpacing", _lineSpacing));
    std::string align = fields.Get<std::string>("align", "");
    if (align == "left") {
        _align = Render::TextAlign::Left;
    } else if (align == "center") {
        _align = Render::TextAlign::Center;
    } else if (align == "right") {
        _align = Render::TextAlign::Right;
    } else if (!align.empty()) {
        // An unknown word is reported and the alignment stays as it was; an empty one counts as
        // not given.
        fields.Report("align", "expected \"left\", \"center\" or \"right\"");
    }
    std::string vertical = fields.Get<std::string>("verticalAlign", "");
    if (vertical == "top") {
        _verticalAlign = VerticalAlign::Top;
    } else if (vertical == "middle") {
        _verticalAlign = VerticalAlign::Middle;
    } else if (vertical == "bottom") {
        _verticalAlign = VerticalAlign::Bottom;
    } else if (!vertical.empty()) {
        fields.Report("verticalAlign", "expected \"top\", \"middle\" or \"bottom\"");
    }
}

void Label::SetFontSize(float size)
{
    // Zero, negative, infinite and NaN sizes are ignored and the previous size stays.
    if (std::isfinite(size) && size > 0) {
        _fontSize = size;
    }
}

void Label::SetLineSpacing(float spacing)
{
    if (std::isfinite(spacing) && spacing > 0) {
        _lineSpacing = spacing;
    }
}

void Label::Draw(UIDrawContext& context, const Affine2& toScreen, const UIRect& rect)
{
    Color color = DrawColor();
    // A canvas scale of zero or less must stop here, as it is divided by further down.
    if (_text.empty() || color.a <= 0 || context.canvasScale <= 0) {
        return;
    }
    Render::TextSettings settings;
    settings.text = _text;
    settings.rich = _rich;
    settings.fontSize = _fontSize;
    settings.pixelsPerUnit = context.canvasScale;
    // Alpha is fixed at 1 and the tint left out, because either would change the settings and
    // force a new picture on every step of a fade.
    settings.color = {GetColor().r, GetColor().g, GetColor().b, 1};
    settings.bold = _bold;
    settings.italic = _italic;
    settings.align = _align;
    // In whole pixels, so a change of width below a pixel mostly keeps the picture: 200 units at a
    // scale of 1.5 give 300.
    int width = static_cast<int>(std::lround(rect.width * context.canvasScale));
    settings.wrapWidth = _wrap && width > 0 ? width : 0;  // a rectangle without width cannot wrap anything
    settings.lineSpacing = _lineSpacing;
    // The canvas scale is among the settings, so a resized screen gets a newly rasterised picture.
    if (!_rasterized || *_rasterized != settings) {
        _picture = Render::RasterizeText(context.render, settings);
        _rasterized = std::move(settings);
        ++_rasterizeCount;
    }
    if (!_picture.texture) {
        return;
    }
    const float unit = 1.0f / context.canvasScale;
    float blockWidth = static_cast<float>(_picture.layoutWidth) * unit;
    float blockHeight = static_cast<float>(_picture.height) * unit;
    float x0 = _align == Render::TextAlign::Left     ? rect.x
               : _align == Render::TextAlign::Center ? rect.x + (rect.width - blockWidth) / 2
                                                     : rect.XMax() - blockWidth;
    // Here y points up: in a rectangle from 0 to 100, a block 40 high set to the middle has its
    // top at 70 and its bottom at 30.
    float top = _verticalAlign == VerticalAlign::Top      ? rect.YMax()
                : _verticalAlign == VerticalAlign::Middle ? rect.y + (rect.height + blockHeight) / 2
                                                          : rect.y + blockHeight;
    // The quad takes the texture's own size, while the alignment above used the size of the
    // laid-out block.
    float x1 = x0 + static_cast<float>(_picture.texture->Width()) * unit;
    float bottom = top - static_cast<float>(_picture.texture->Height()) * unit;
    // The text's colour is in its picture; the tint and the opacity are applied while drawing it.
    Color tint = Tint();
    context.render.DrawQuad(_picture.texture.get(), Render::ScreenQuad::Of(toScreen, x0, bottom, x1, top),
                            {tint.r, tint.g, tint.b, color.a});
}

} // namespace Engine::UI
