#pragma once

#include "engine/runtime/Component.hpp"
#include "engine/runtime/Event.hpp"
#include "engine/runtime/Math.hpp"
#include "engine/runtime/Object.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/PointerEvents.hpp"

#include <functional>

namespace Engine::UI {

/// A pressable element. A click (pointer down and up on it without becoming a drag) calls its listeners in
/// the order they were added, while it is interactable. Its target graphic shows the looks: tinted with the
/// pressed colour while held, with the disabled colour while not interactable.
///
/// Template fields ("Button"): "interactable" (default true); "target" (path of the object whose graphic
/// shows the looks; default the graphic on the button's own object); "normalColor" (default white),
/// "pressedColor" (default "#c8c8c8"), "disabledColor" (default "#c8c8c880").
class Button : public Component, public PointerHandler {
public:
    void Deserialize(const TemplateFields& fields) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    HandlerId AddListener(std::function<void()> listener) { return _onClick.Add(std::move(listener)); }
    /// Adds a click listener; destroying the returned handle removes it (as RemoveAllListeners does).
    Subscription OnClick(std::function<void()> listener) { return _onClick.Subscribe(std::move(listener)); }
    bool RemoveListener(HandlerId id) { return _onClick.Remove(id); }
    void RemoveAllListeners() { _onClick.Clear(); }
    std::size_t ListenerCount() const { return _onClick.Count(); }

    bool Interactable() const { return _interactable; }
    void SetInteractable(bool interactable);
    bool IsPressed() const { return _pressed; }

    Graphic* TargetGraphic() const;
    void SetTargetGraphic(Graphic* graphic);
    void SetColors(Color normal, Color pressed, Color disabled);

    bool AcceptsPointer(PointerEventKind kind) const override;
    void OnPointer(PointerEventKind kind, const PointerEventData& data) override;

private:
    void ApplyLook();

    Event<> _onClick;
    bool _interactable = true;
    bool _pressed = false;
    Ref<Graphic> _target;
    bool _hasTarget = false;
    Color _normal = Color::White();
    Color _pressedColor{200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 1};
    Color _disabled{200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 128 / 255.0f};
};

} // namespace Engine::UI
