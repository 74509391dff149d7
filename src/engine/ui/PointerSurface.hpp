#pragma once

#include "engine/runtime/Component.hpp"
#include "engine/runtime/Event.hpp"
#include "engine/ui/PointerEvents.hpp"

namespace Engine::UI {

/// A surface that reports the pointer events it receives. On an object with a RectTransform it is an
/// element hit like any other (over its rectangle); on any other object it is the board surface, which
/// receives the events that no canvas element catches (the first active one in scene order).
///
/// Template fields ("PointerSurface"): none.
class PointerSurface : public Component, public PointerHandler, public RaycastTarget {
public:
    Event<const PointerEventData&> PointerDown;
    Event<const PointerEventData&> PointerUp;
    Event<const PointerEventData&> Click;
    Event<const PointerEventData&> BeginDrag;
    Event<const PointerEventData&> Drag;
    Event<const PointerEventData&> EndDrag;

    bool IsBoardSurface() const;
    bool IsRaycastTarget() const override { return !IsBoardSurface(); }
    bool AcceptsPointer(PointerEventKind kind) const override { return kind != PointerEventKind::Scroll; }
    void OnPointer(PointerEventKind kind, const PointerEventData& data) override;
};

} // namespace Engine::UI
