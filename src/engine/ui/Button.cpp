/*
 * Keeps the pressed and interactable state of a button and turns it into a tint on its target
 * graphic. Loading, setters, pointer events and disabling change the state first and then call
 * ApplyLook, which works the colour out afresh from that state.
 */
#include "engine/ui/Button.hpp"

#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/TemplateFields.hpp"

namespace Engine::UI {

void Button::Deserialize(const TemplateFields& fields)
{
    fields.Read("interactable", _interactable);
    if (fields.Has("target")) {
        SetTargetGraphic(fields.ComponentAt<Graphic>("target").Get());
    }
    _normal = fields.GetColor("normalColor", _normal);
    _pressedColor = fields.GetColor("pressedColor", _pressedColor);
    _disabled = fields.GetColor("disabledColor", _disabled);
    ApplyLook();
}

void Button::Awake() { RectTransform::Of(GetGameObject()); }

void Button::OnEnable() { ApplyLook(); }

void Button::OnDisable()
{
    // Dropped here so that a button disabled while held does not come back in the pressed colour
    // when OnEnable applies the look.
    _pressed = false;
    ApplyLook();
}

void Button::SetInteractable(bool interactable)
{
    _interactable = interactable;
    if (!interactable) {
        _pressed = false;
    }
    ApplyLook();
}

// Once a target has been set, the result of its reference is returned even when null, without
// falling back on the object's own graphic.
Graphic* Button::TargetGraphic() const { return _hasTarget ? _target.Get() : GetGameObject().GetComponent<Graphic>(); }

void Button::SetTargetGraphic(Graphic* graphic)
{
    // Has to run before _target changes, while TargetGraphic still gives the old graphic;
    // otherwise that one would keep the button's tint.
    if (Graphic* old = TargetGraphic(); old != nullptr && old != graphic) {
        old->SetTint(Color::White());
    }
    _target = graphic != nullptr ? RefTo(*graphic) : Ref<Graphic>();
    _hasTarget = graphic != nullptr;
    ApplyLook();
}

void Button::SetColors(Color normal, Color pressed, Color disabled)
{
    _normal = normal;
    _pressedColor = pressed;
    _disabled = disabled;
    ApplyLook();
}

void Button::ApplyLook()
{
    if (Graphic* target = TargetGraphic()) {
        // Disabled wins over pressed.
        target->SetTint(!_interactable ? _disabled : _pressed ? _pressedColor : _normal);
    }
}

bool Button::AcceptsPointer(PointerEventKind kind) const
{
    return kind == PointerEventKind::Down || kind == PointerEventKind::Up || kind == PointerEventKind::Click;
}

void Button::OnPointer(PointerEventKind kind, const PointerEventData& data)
{
    (void)data;
    switch (kind) {
    case PointerEventKind::Down:
        // A press while not interactable is not recorded, so IsPressed stays false.
        _pressed = _interactable;
        ApplyLook();
        break;
    case PointerEventKind::Up:
        _pressed = false;
        ApplyLook();
        break;
    case PointerEventKind::Click:
        if (_interactable) {
            _onClick.Raise();
        }
        break;
    default:
        break;
    }
}

} // namespace Engine::UI
