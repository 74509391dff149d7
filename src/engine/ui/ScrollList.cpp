#include "engine/ui/ScrollList.hpp"

#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/TemplateFields.hpp"

#include <algorithm>

namespace Engine::UI {

void ScrollList::Deserialize(const TemplateFields& fields)
{
    if (ObjectRef content = fields.Object("content")) {
        SetContent(&RectTransform::Of(*content));
    }
    fields.Read("wheelStep", _wheelStep);
    fields.Read("clip", _clip);
}

void ScrollList::Awake() { RectTransform::Of(GetGameObject()); }

RectTransform* ScrollList::Content() const
{
    if (_hasContent) {
        return _content.Get();
    }
    for (const auto& child : GetGameObject().Children()) {
        if (!child->IsDestroyRequested()) {
            return child->GetComponent<RectTransform>();
        }
    }
    return nullptr;
}

void ScrollList::SetContent(RectTransform* content)
{
    _content = content != nullptr ? RefTo(*content) : Ref<RectTransform>();
    _hasContent = content != nullptr;
}

void ScrollList::ScrollBy(float canvasUnits)
{
    RectTransform* content = Content();
    if (content == nullptr || canvasUnits == 0) {
        return;
    }
    UIRect viewport = ElementRect(GetGameObject());
    RectPlacement placed = content->PlaceIn(viewport);
    float top = placed.localPosition.y + placed.rect.YMax();
    float bottom = placed.localPosition.y + placed.rect.y;
    // Offsets that keep the content covering the viewport (or, when shorter, its top on the viewport's top).
    float lowest = viewport.YMax() - top;
    float highest = std::max(lowest, viewport.y - bottom);
    float move = canvasUnits > 0 ? std::min(canvasUnits, std::max(highest, 0.0f))
                                 : std::max(canvasUnits, std::min(lowest, 0.0f));
    Vector2 at = content->AnchoredPosition();
    content->SetAnchoredPosition({at.x, at.y + move});
}

bool ScrollList::AcceptsPointer(PointerEventKind kind) const
{
    return kind == PointerEventKind::BeginDrag || kind == PointerEventKind::Drag || kind == PointerEventKind::EndDrag ||
           kind == PointerEventKind::Scroll;
}

void ScrollList::OnPointer(PointerEventKind kind, const PointerEventData& data)
{
    if (kind == PointerEventKind::Drag) {
        // Screen pixels to the list's own units (its canvas's scale and any scaling of the list itself).
        Affine2 toLocal = ElementToScreen(GetGameObject()).Inverse();
        float localY = toLocal.b * data.delta.x + toLocal.d * data.delta.y;
        ScrollBy(localY);
    } else if (kind == PointerEventKind::Scroll) {
        ScrollBy(-data.scrollDelta * _wheelStep);
    }
}

} // namespace Engine::UI
