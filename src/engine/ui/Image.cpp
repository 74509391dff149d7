/*
 * Draws a picture, or a plain coloured quad when no picture is named, into the element's
 * rectangle. The picture's native size serves both to size the element and to keep the aspect when
 * drawing.
 */
#include "engine/ui/Image.hpp"

#include "engine/render/PictureCache.hpp"
#include "engine/render/RenderContext.hpp"
#include "engine/render/Window.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/TemplateFields.hpp"

#include <cmath>

namespace Engine::UI {

void Image::Deserialize(const TemplateFields& fields)
{
    Graphic::Deserialize(fields);
    fields.Read("picture", _picture);
    fields.Read("preserveAspect", _preserveAspect);
    fields.Read("nativeSize", _nativeSizeOnAwake);
}

void Image::Awake()
{
    Graphic::Awake();
    if (_nativeSizeOnAwake) {
        // Cleared so that the size is taken from the picture only once.
        _nativeSizeOnAwake = false;
        SetNativeSize();
    }
}

std::optional<Vector2> Image::NativeSize() const
{
    return _picture.empty() ? std::nullopt : Render::PictureNativeSize(GetRuntime(), _picture);
}

bool Image::SetNativeSize()
{
    auto native = NativeSize();
    if (!native) {
        return false;
    }
    RectTransform& rect = Rect();
    // Between spread anchors the size delta adds to the anchors' distance; with them together it is the size.
    Vector2 parentSize = ElementRect(GetGameObject()).Size() - rect.SizeDelta();
    // With anchors 300 units apart, a picture 100 wide needs a delta of -200; with the anchors
    // together it needs 100.
    rect.SetSizeDelta({native->x - parentSize.x, native->y - parentSize.y});
    return true;
}

void Image::Draw(UIDrawContext& context, const Affine2& toScreen, const UIRect& rect)
{
    Color color = DrawColor();
    if (color.a <= 0 || rect.width == 0 || rect.height == 0) {
        return;
    }
    UIRect area = rect;
    const Render::Texture* texture = nullptr;
    if (!_picture.empty()) {
        auto native = context.render.Pictures().NativeSize(_picture);
        // A named picture without a known size draws nothing, not the plain quad.
        if (!native) {
            return;
        }
        if (_preserveAspect) {
            // The smaller ratio makes the whole picture fit: 50 by 50 in a 200 by 100 rectangle
            // gives min(4, 2) = 2, so 100 by 100, centred 50 units in from the left.
            float scale = std::min(rect.width / native->x, rect.height / native->y);
            Vector2 size{native->x * scale, native->y * scale};
            area = {rect.x + (rect.width - size.x) / 2, rect.y + (rect.height - size.y) / 2, size.x, size.y};
        }
        // The length of each transformed axis is its pixels per unit, which holds under rotation
        // too, so the texture is requested for the size it has on screen.
        float pixelWidth = area.width * std::sqrt(toScreen.a * toScreen.a + toScreen.b * toScreen.b);
        float pixelHeight = area.height * std::sqrt(toScreen.c * toScreen.c + toScreen.d * toScreen.d);
        texture = context.render.Pictures().TextureFor(context.render, _picture, pixelWidth, pixelHeight);
        // A null texture passed on would draw as a plain quad.
        if (texture == nullptr) {
            return;
        }
    }
    context.render.DrawQuad(texture, Render::ScreenQuad::Of(toScreen, area.x, area.y, area.XMax(), area.YMax()), color);
}

} // namespace Engine::UI
