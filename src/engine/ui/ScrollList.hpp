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
/// A drag released while the pointer still moves (a flick) lets the content glide on at the speed it had,
/// slowing down each second to `decelerationRate` of its speed, until it is slow, reaches an end, or the
/// list is pressed or dragged again. The speed follows the pointer frame by frame, so a finger that rests
/// before it lifts throws nothing.
///
/// Template fields ("ScrollList"): "content" (path of the moved object; default its first child);
/// "wheelStep" (canvas units per wheel notch, default 120); "clip" (default true: the content is drawn and
/// hit only inside the viewport); "inertia" (default true); "decelerationRate" (0..1, default 0.135).
class ScrollList : public Component, public PointerHandler, public RaycastTarget {
public:
    /// Below this speed (canvas units per second) a glide stops.
    static constexpr float StopSpeed = 20;

    void Deserialize(const TemplateFields& fields) override;
    void Awake() override;
    void Update(float deltaTime) override;
    void OnDisable() override;

    RectTransform* Content() const;
    void SetContent(RectTransform* content);
    float WheelStep() const { return _wheelStep; }
    void SetWheelStep(float step) { _wheelStep = step; }
    bool Clip() const { return _clip; }
    void SetClip(bool clip) { _clip = clip; }
    bool Inertia() const { return _inertia; }
    void SetInertia(bool inertia);
    float DecelerationRate() const { return _decelerationRate; }
    void SetDecelerationRate(float rate);

    /// Moves the content up by `canvasUnits` (down when negative), within the limits above; returns the
    /// distance it moved.
    float ScrollBy(float canvasUnits);
    /// Moves the content the shortest way back between the ends, when something set it beyond them.
    void ClampToEnds();
    /// The glide's speed in canvas units per second (positive: content moving up); 0 while held or at rest.
    float Velocity() const { return _dragging ? 0 : _velocity; }
    void StopMovement();

    bool IsRaycastTarget() const override { return true; }
    bool AcceptsPointer(PointerEventKind kind) const override;
    void OnPointer(PointerEventKind kind, const PointerEventData& data) override;

private:
    /// The offsets of the content's anchored y that keep it within the ends; false without a content.
    bool Range(float& lowest, float& highest) const;

    Ref<RectTransform> _content;
    bool _hasContent = false;
    float _wheelStep = 120;
    bool _clip = true;
    bool _inertia = true;
    float _decelerationRate = 0.135f;

    bool _dragging = false;
    bool _released = false;
    float _frameDrag = 0;  // canvas units dragged since the last Update
    float _velocity = 0;
};

} // namespace Engine::UI
