#include "engine/ui/ScrollList.hpp"

#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/runtime/TemplateFields.hpp"

#include <algorithm>
#include <cmath>

namespace Engine::UI {

namespace {

/// How fast the measured speed follows the pointer: the share of the gap closed per second of frames.
constexpr float kVelocityFollow = 10;

} // namespace

void ScrollList::Deserialize(const TemplateFields& fields)
{
    if (ObjectRef content = fields.Object("content")) {
        SetContent(&RectTransform::Of(*content));
    }
    fields.Read("wheelStep", _wheelStep);
    fields.Read("clip", _clip);
    fields.Read("inertia", _inertia);
    float rate = _decelerationRate;
    fields.Read("decelerationRate", rate);
    if (rate < 0 || rate > 1) {
        fields.Report("decelerationRate", "must lie between 0 and 1");
    } else {
        _decelerationRate = rate;
    }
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

void ScrollList::SetInertia(bool inertia)
{
    _inertia = inertia;
    if (!inertia) {
        _velocity = 0;
    }
}

void ScrollList::SetDecelerationRate(float rate) { _decelerationRate = std::clamp(rate, 0.0f, 1.0f); }

bool ScrollList::Range(float& lowest, float& highest) const
{
    RectTransform* content = Content();
    if (content == nullptr) {
        return false;
    }
    UIRect viewport = ElementRect(GetGameObject());
    RectPlacement placed = content->PlaceIn(viewport);
    float top = placed.localPosition.y + placed.rect.YMax();
    float bottom = placed.localPosition.y + placed.rect.y;
    // Offsets that keep the content covering the viewport (or, when shorter, its top on the viewport's top).
    lowest = viewport.YMax() - top;
    highest = std::max(lowest, viewport.y - bottom);
    return true;
}

float ScrollList::ScrollBy(float canvasUnits)
{
    float lowest = 0, highest = 0;
    if (canvasUnits == 0 || !Range(lowest, highest)) {
        return 0;
    }
    float move = canvasUnits > 0 ? std::min(canvasUnits, std::max(highest, 0.0f))
                                 : std::max(canvasUnits, std::min(lowest, 0.0f));
    RectTransform* content = Content();
    Vector2 at = content->AnchoredPosition();
    content->SetAnchoredPosition({at.x, at.y + move});
    return move;
}

void ScrollList::ClampToEnds()
{
    float lowest = 0, highest = 0;
    if (!Range(lowest, highest)) {
        return;
    }
    float move = lowest > 0 ? lowest : highest < 0 ? highest : 0;
    if (move != 0) {
        RectTransform* content = Content();
        Vector2 at = content->AnchoredPosition();
        content->SetAnchoredPosition({at.x, at.y + move});
    }
}

void ScrollList::StopMovement()
{
    _velocity = 0;
    _frameDrag = 0;
}

void ScrollList::OnDisable()
{
    _dragging = false;
    _released = false;
    StopMovement();
}

void ScrollList::Update(float deltaTime)
{
    (void)deltaTime;
    // Scrolling answers the finger, not the game clock: a paused or slowed game still scrolls at full speed.
    float dt = GetRuntime().GetTime().unscaledDeltaTime;
    if (_dragging) {
        if (dt > 0) {
            float now = _frameDrag / dt;
            _velocity += (now - _velocity) * std::min(1.0f, dt * kVelocityFollow);
        }
        _frameDrag = 0;
        if (_released) {
            // The frame of the release moves nothing more: the glide starts with the next one.
            _dragging = false;
            _released = false;
            if (!_inertia || std::abs(_velocity) < StopSpeed) {
                _velocity = 0;
            }
        }
        return;
    }
    if (_velocity == 0 || dt <= 0) {
        return;
    }
    float wanted = _velocity * dt;
    float moved = ScrollBy(wanted);
    if (std::abs(moved - wanted) > 1e-4f * std::max(1.0f, std::abs(wanted))) {
        _velocity = 0;  // an end was reached
        return;
    }
    _velocity *= std::pow(_decelerationRate, dt);
    if (std::abs(_velocity) < StopSpeed) {
        _velocity = 0;
    }
}

bool ScrollList::AcceptsPointer(PointerEventKind kind) const
{
    return kind == PointerEventKind::Down || kind == PointerEventKind::BeginDrag || kind == PointerEventKind::Drag ||
           kind == PointerEventKind::EndDrag || kind == PointerEventKind::Scroll;
}

void ScrollList::OnPointer(PointerEventKind kind, const PointerEventData& data)
{
    switch (kind) {
    case PointerEventKind::Down:
        StopMovement();  // a finger put on a gliding list holds it
        break;
    case PointerEventKind::BeginDrag:
        StopMovement();
        _dragging = true;
        _released = false;
        break;
    case PointerEventKind::Drag: {
        // Screen pixels to the list's own units (its canvas's scale and any scaling of the list itself).
        Affine2 toLocal = ElementToScreen(GetGameObject()).Inverse();
        float localY = toLocal.b * data.delta.x + toLocal.d * data.delta.y;
        _frameDrag += ScrollBy(localY);
        break;
    }
    case PointerEventKind::EndDrag:
        _released = _dragging;
        break;
    case PointerEventKind::Scroll:
        StopMovement();
        ScrollBy(-data.scrollDelta * _wheelStep);
        break;
    default:
        break;
    }
}

} // namespace Engine::UI
