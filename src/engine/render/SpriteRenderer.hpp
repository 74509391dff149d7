#pragma once

#include "engine/runtime/AlphaTarget.hpp"
#include "engine/runtime/Component.hpp"
#include "engine/runtime/Math.hpp"

#include <optional>
#include <string>

namespace Engine::Render {

/// Draws a picture in the world at its object's transform: position, rotation about z and scale (a negative
/// x scale mirrors it). World sprites are drawn before every canvas, in ascending sorting order; equal orders
/// draw the farther (larger z) first, then in scene order.
///
/// Template fields ("SpriteRenderer"): "picture" (resource name); "color" (tint, "#rrggbb[aa]" or
/// [r, g, b, a], default white); "alpha" (0..1, overrides the colour's alpha); "sortingOrder" (int, default
/// 0); "pixelsPerUnit" (picture pixels per world unit, default 100); "pivot" ([x, y] within the picture,
/// 0..1, default [0.5, 0.5]); "size" ([w, h] in world units; absent: the native size / pixelsPerUnit).
class SpriteRenderer : public Component, public AlphaTarget {
public:
    void Deserialize(const TemplateFields& fields) override;

    const std::string& Picture() const { return _picture; }
    void SetPicture(std::string name) { _picture = std::move(name); }

    Color GetColor() const { return _color; }
    void SetColor(Color color) { _color = color; }
    float Alpha() const override { return _color.a; }
    void SetAlpha(float alpha) override { _color.a = alpha; }

    int SortingOrder() const { return _sortingOrder; }
    void SetSortingOrder(int order) { _sortingOrder = order; }
    float PixelsPerUnit() const { return _pixelsPerUnit; }
    void SetPixelsPerUnit(float pixelsPerUnit);
    Vector2 Pivot() const { return _pivot; }
    void SetPivot(Vector2 pivot) { _pivot = pivot; }

    /// The picture's size in its own pixels; nullopt when it is missing.
    std::optional<Vector2> NativeSize() const;
    /// The drawn size in world units before the transform's scale: the size set, or the native size divided
    /// by pixelsPerUnit ((0, 0) for a missing picture).
    Vector2 Size() const;
    void SetSize(Vector2 worldSize) { _size = worldSize; }
    void ClearSize() { _size.reset(); }
    bool HasSize() const { return _size.has_value(); }

private:
    std::string _picture;
    Color _color = Color::White();
    int _sortingOrder = 0;
    float _pixelsPerUnit = 100;
    Vector2 _pivot{0.5f, 0.5f};
    std::optional<Vector2> _size;
};

} // namespace Engine::Render
