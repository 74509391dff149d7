#pragma once

#include "engine/render/ScreenPoint.hpp"
#include "engine/runtime/Component.hpp"
#include "engine/runtime/Math.hpp"

namespace Engine::UI {

/// A rectangle in an element's own space: canvas units, origin at the element's pivot, y up.
struct UIRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    float XMax() const { return x + width; }
    float YMax() const { return y + height; }
    Vector2 Size() const { return {width, height}; }
    bool Contains(Vector2 p) const { return p.x >= x && p.x <= XMax() && p.y >= y && p.y <= YMax(); }
    friend bool operator==(const UIRect&, const UIRect&) = default;
};

/// Where an element sits within its parent: its pivot in the parent's space (origin at the parent's pivot)
/// and its own rectangle.
struct RectPlacement {
    Vector2 localPosition;
    UIRect rect;
};

/// The placement of an interface element within its parent's rectangle. The anchors are fractions of the
/// parent's rectangle (min = lower-left, max = upper-right); the anchored position moves the pivot away from
/// its reference point between the anchors; the size delta is what the element adds to the distance between
/// the anchors (its whole size when the anchors meet). The object's transform adds rotation and scale about
/// the pivot; its position plays no part for an element. Every interface component (canvas, graphics,
/// button, bar, blocker, list, layout) adds one to its object when it has none; a PointerSurface does not,
/// as one without it is the board surface.
///
/// Template fields ("RectTransform"): "anchorMin", "anchorMax", "pivot" ([x, y], 0..1, default
/// [0.5, 0.5] each); "anchoredPosition" ([x, y], canvas units, default [0, 0]); "sizeDelta" ([w, h], canvas
/// units, default [100, 100]).
class RectTransform : public Component {
public:
    void Deserialize(const TemplateFields& fields) override;

    /// The object's RectTransform, added when it has none.
    static RectTransform& Of(GameObject& object);

    Vector2 AnchorMin() const { return _anchorMin; }
    Vector2 AnchorMax() const { return _anchorMax; }
    void SetAnchorMin(Vector2 anchor) { _anchorMin = anchor; }
    void SetAnchorMax(Vector2 anchor) { _anchorMax = anchor; }
    void SetAnchors(Vector2 min, Vector2 max);
    Vector2 Pivot() const { return _pivot; }
    void SetPivot(Vector2 pivot) { _pivot = pivot; }
    Vector2 AnchoredPosition() const { return _anchoredPosition; }
    void SetAnchoredPosition(Vector2 position) { _anchoredPosition = position; }
    Vector2 SizeDelta() const { return _sizeDelta; }
    void SetSizeDelta(Vector2 size) { _sizeDelta = size; }

    /// The placement within a parent rectangle given in the parent's own space.
    RectPlacement PlaceIn(const UIRect& parentRect) const;

    // The values below follow the current parents and screen.
    UIRect Rect() const;
    Vector2 Size() const { return Rect().Size(); }
    /// The pivot in the parent's space (origin at the parent's pivot), in canvas units.
    Vector2 LocalPosition() const;
    /// Maps the element's own space to screen pixels (lower-left origin, y up).
    Affine2 LocalToScreen() const;
    bool ContainsScreenPoint(Render::ScreenPoint point) const;

private:
    Vector2 _anchorMin{0.5f, 0.5f};
    Vector2 _anchorMax{0.5f, 0.5f};
    Vector2 _pivot{0.5f, 0.5f};
    Vector2 _anchoredPosition;
    Vector2 _sizeDelta{100, 100};
};

/// The rectangle of any object of an interface tree in its own space: a root canvas covers the screen, an
/// element is placed by its RectTransform, and an object without one takes its parent's rectangle.
UIRect ElementRect(const GameObject& object);
/// The map from an object's own interface space to screen pixels (y up).
Affine2 ElementToScreen(const GameObject& object);

} // namespace Engine::UI
