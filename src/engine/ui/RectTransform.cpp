/*
 * Works out where interface elements lie by walking up the object tree at each call. Nothing is
 * stored between calls, so a result holds only until an anchor, a parent or the screen changes.
 * ElementRect and ElementToScreen climb from parent to parent and stop at a root canvas, or above
 * the topmost object with a default rectangle or map. PlaceIn is the arithmetic they share: from
 * the parent's rectangle it gives the pivot's place and the element's own rectangle.
 */
#include "engine/ui/RectTransform.hpp"

#include "engine/ui/Canvas.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/TemplateFields.hpp"

#include <cmath>

namespace Engine::UI {

namespace {

Vector2 Read2(const TemplateFields& fields, const char* key, Vector2 fallback)
{
    Vector3 v = fields.GetVector(key, {fallback.x, fallback.y, 0});
    return {v.x, v.y};
}

UIRect ParentRectOf(const GameObject& object)
{
    const GameObject* parent = object.Parent();
    return parent != nullptr ? ElementRect(*parent) : UIRect{};
}

Affine2 ParentToScreenOf(const GameObject& object)
{
    const GameObject* parent = object.Parent();
    return parent != nullptr ? ElementToScreen(*parent) : Affine2{};
}

} // namespace

void RectTransform::Deserialize(const TemplateFields& fields)
{
    _anchorMin = Read2(fields, "anchorMin", _anchorMin);
    _anchorMax = Read2(fields, "anchorMax", _anchorMax);
    _pivot = Read2(fields, "pivot", _pivot);
    _anchoredPosition = Read2(fields, "anchoredPosition", _anchoredPosition);
    _sizeDelta = Read2(fields, "sizeDelta", _sizeDelta);
}

RectTransform& RectTransform::Of(GameObject& object)
{
    if (auto* existing = object.GetComponent<RectTransform>()) {
        return *existing;
    }
    return object.AddComponent<RectTransform>();
}

void RectTransform::SetAnchors(Vector2 min, Vector2 max)
{
    _anchorMin = min;
    _anchorMax = max;
}

RectPlacement RectTransform::PlaceIn(const UIRect& parent) const
{
    // Along x, with a parent from -50 to 50, anchors 0 and 1, size delta -20, pivot 0.5 and no
    // anchored position: the anchors lie at -50 and 50, the size is 80, the pivot lands at 0 and
    // the rectangle runs from -40 to 40.
    float ax0 = parent.x + _anchorMin.x * parent.width;
    float ax1 = parent.x + _anchorMax.x * parent.width;
    float ay0 = parent.y + _anchorMin.y * parent.height;
    float ay1 = parent.y + _anchorMax.y * parent.height;
    Vector2 size{ax1 - ax0 + _sizeDelta.x, ay1 - ay0 + _sizeDelta.y};
    Vector2 pivotAt{Lerp(ax0, ax1, _pivot.x) + _anchoredPosition.x, Lerp(ay0, ay1, _pivot.y) + _anchoredPosition.y};
    return {pivotAt, {-_pivot.x * size.x, -_pivot.y * size.y, size.x, size.y}};
}

UIRect RectTransform::Rect() const { return ElementRect(GetGameObject()); }

Vector2 RectTransform::LocalPosition() const
{
    if (RootCanvasOn(GetGameObject()) != nullptr) {
        return {};
    }
    return PlaceIn(ParentRectOf(GetGameObject())).localPosition;
}

Affine2 RectTransform::LocalToScreen() const { return ElementToScreen(GetGameObject()); }

bool RectTransform::ContainsScreenPoint(Render::ScreenPoint point) const
{
    Affine2 toScreen = LocalToScreen();
    // A determinant near zero, as from a scale of 0 on one axis, leaves no usable inverse, so such
    // an element contains no point.
    if (std::abs(toScreen.a * toScreen.d - toScreen.b * toScreen.c) < 1e-12f) {
        return false;
    }
    return Rect().Contains(toScreen.Inverse().Apply(point.ToVector()));
}

UIRect ElementRect(const GameObject& object)
{
    if (const Canvas* canvas = RootCanvasOn(object)) {
        return canvas->Rect();
    }
    if (const auto* rect = object.GetComponent<RectTransform>()) {
        return rect->PlaceIn(ParentRectOf(object)).rect;
    }
    return ParentRectOf(object);
}

Affine2 ElementToScreen(const GameObject& object)
{
    if (const Canvas* canvas = RootCanvasOn(object)) {
        return canvas->ToScreen();
    }
    const Transform& transform = object.GetTransform();
    Vector2 at;
    if (const auto* rect = object.GetComponent<RectTransform>()) {
        at = rect->PlaceIn(ParentRectOf(object)).localPosition;
    }
    Vector3 scale = transform.LocalScale();
    // The rightmost map applies first: rotation and scale about the pivot, then the shift to the
    // pivot's place, then the parent's map. Swapping the factors would misplace children of turned
    // or scaled parents.
    return ParentToScreenOf(object) * Affine2::FromTRS(at.x, at.y, transform.LocalRotationZ(), scale.x, scale.y);
}

} // namespace Engine::UI
