/*
 * Reads a sprite's settings from its template, with the current values as defaults for most
 * fields, and works out its size in world units.
 */
#include "engine/render/SpriteRenderer.hpp"

#include "engine/render/PictureCache.hpp"
#include "engine/render/Window.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/runtime/TemplateFields.hpp"

namespace Engine::Render {

void SpriteRenderer::Deserialize(const TemplateFields& fields)
{
    fields.Read("picture", _picture);
    _color = fields.GetColor("color", _color);
    // Read after the colour, since that assignment replaces the alpha as well.
    fields.Read("alpha", _color.a);
    fields.Read("sortingOrder", _sortingOrder);
    // Goes through the setter so that zero or a negative number leaves the old value; sizes are
    // divided by it.
    SetPixelsPerUnit(fields.Get<float>("pixelsPerUnit", _pixelsPerUnit));
    Vector3 pivot = fields.GetVector("pivot", {_pivot.x, _pivot.y, 0});
    _pivot = {pivot.x, pivot.y};
    if (fields.Has("size")) {
        Vector3 size = fields.GetVector("size", {});
        _size = Vector2{size.x, size.y};
    }
}

void SpriteRenderer::SetPixelsPerUnit(float pixelsPerUnit)
{
    if (pixelsPerUnit > 0) {
        _pixelsPerUnit = pixelsPerUnit;
    }
}

std::optional<Vector2> SpriteRenderer::NativeSize() const
{
    return _picture.empty() ? std::nullopt : PictureNativeSize(GetRuntime(), _picture);
}

Vector2 SpriteRenderer::Size() const
{
    if (_size) {
        return *_size;
    }
    auto native = NativeSize();
    // 200 picture pixels at 100 per unit give 2 world units.
    return native ? Vector2{native->x / _pixelsPerUnit, native->y / _pixelsPerUnit} : Vector2{};
}

} // namespace Engine::Render
