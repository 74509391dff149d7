/*
 * Places a game object's child rectangles one below another and can then size its own rectangle to
 * the stack. Settings arrive through Deserialize or the setters and are only stored; Apply reads
 * them and the current children afresh on each call, so a change shows after the next Apply.
 */
#include "engine/ui/VerticalLayout.hpp"

#include "engine/ui/RectTransform.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/TemplateFields.hpp"

namespace Engine::UI {

void VerticalLayout::Deserialize(const TemplateFields& fields)
{
    fields.Read("spacing", _spacing);
    fields.Read("paddingTop", _top);
    fields.Read("paddingBottom", _bottom);
    fields.Read("paddingLeft", _left);
    fields.Read("paddingRight", _right);
    fields.Read("controlWidth", _controlWidth);
    fields.Read("fitHeight", _fitHeight);
}

void VerticalLayout::Awake() { RectTransform::Of(GetGameObject()); }

void VerticalLayout::SetPadding(float left, float top, float right, float bottom)
{
    _left = left;
    _top = top;
    _right = right;
    _bottom = bottom;
}

// Walks the children with a running distance from the top edge. With top padding 10, spacing 5,
// pivots at 0.5 and heights 20 and 30, the children land at y -20 and -50 and the distance ends at
// 65.
void VerticalLayout::Apply()
{
    RectTransform& own = RectTransform::Of(GetGameObject());
    float offset = _top;
    bool first = true;
    for (const auto& child : GetGameObject().Children()) {
        // Skipped children take no space and leave first alone, so they add no spacing either.
        if (!child->ActiveSelf() || child->IsDestroyRequested()) {
            continue;
        }
        auto* rect = child->GetComponent<RectTransform>();
        if (rect == nullptr) {
            continue;
        }
        if (!first) {
            offset += _spacing;
        }
        first = false;
        // Children hang from the top edge, so their height is their own size, whatever this rectangle's.
        Vector2 min = rect->AnchorMin();
        Vector2 max = rect->AnchorMax();
        Vector2 pivot = rect->Pivot();
        Vector2 at = rect->AnchoredPosition();
        float height = rect->SizeDelta().y;
        if (_controlWidth) {
            rect->SetAnchors({0, 1}, {1, 1});
            rect->SetSizeDelta({-(_left + _right), height});
            // The position is that of the pivot, so the paddings are weighted by it: left 10,
            // right 30 and pivot 0.5 give -10, the shift of the padded area's centre.
            at.x = _left * (1 - pivot.x) - _right * pivot.x;
        } else {
            // Only the vertical anchors move to the top; the horizontal placement stays as it was
            // set.
            rect->SetAnchors({min.x, 1}, {max.x, 1});
        }
        at.y = -(offset + (1 - pivot.y) * height);
        rect->SetAnchoredPosition(at);
        offset += height;
    }
    if (_fitHeight) {
        offset += _bottom;
        Vector2 min = own.AnchorMin();
        Vector2 max = own.AnchorMax();
        // Equal vertical anchors make the size delta the height itself, not an addition to a
        // stretched span.
        own.SetAnchors(min, {max.x, min.y});
        own.SetSizeDelta({own.SizeDelta().x, offset});
    }
}

} // namespace Engine::UI
