#pragma once

#include "engine/runtime/Component.hpp"
#include "engine/runtime/Object.hpp"
#include "engine/ui/PointerEvents.hpp"
#include "engine/ui/RectTransform.hpp"

namespace Engine::UI {

/// A vertically scrolled list: its own rectangle is the viewport, and dragging over it or turning the mouse
/// wheel moves the content rectangle by its anchored y. The content never moves further past the
/// viewport's edges than it already is: a content taller than the viewport stays covering it, a shorter one
/// keeps its top at the viewport's top.
///
/// Template fields ("ScrollList"): "content" (path of the moved object; default its first child);
/// "wheelStep" (canvas units per wheel notch, default 120); "clip" (default true: the content is drawn and
/// hit only inside the viewport).
class ScrollList : public Component, public PointerHandler, public RaycastTarget {
public:
    void Deserialize(const TemplateFields& fields) override;
    void Awake() override;

    RectTransform* Content() const;
    void SetContent(RectTransform* content);
    float WheelStep() const { return _wheelStep; }
    void SetWheelStep(float step) { _wheelStep = step; }
    bool Clip() const { return _clip; }
    void SetClip(bool clip) { _clip = clip; }

    /// Moves the content up by `canvasUnits` (down when negative), within the limits above.
    void ScrollBy(float canvasUnits);

    bool IsRaycastTarget() const override { return true; }
    bool AcceptsPointer(PointerEventKind kind) const override;
    void OnPointer(PointerEventKind kind, const PointerEventData& data) override;

private:
    Ref<RectTransform> _content;
    bool _hasContent = false;
    float _wheelStep = 120;
    bool _clip = true;
};

} // namespace Engine::UI
