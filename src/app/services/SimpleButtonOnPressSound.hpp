#pragma once

#include "app/services/SoundType.hpp"
#include "engine/runtime/Component.hpp"
#include "engine/runtime/Object.hpp"
#include "engine/ui/PointerEvents.hpp"

namespace Engine::UI {
class Button;
}

/// Plays a sound when its object is clicked (default) or pressed, unless the button on the same object is
/// not interactable.
///
/// Template fields ("SimpleButtonOnPressSound"): "_soundType" (a sound id, default "UIButtonClick");
/// "_workOnPointerClick" (default true: on click; false: when the pointer goes down).
class SimpleButtonOnPressSound : public Engine::Component, public Engine::UI::PointerHandler {
public:
    void Deserialize(const Engine::TemplateFields& fields) override;
    void Awake() override;

    bool AcceptsPointer(Engine::UI::PointerEventKind kind) const override;
    void OnPointer(Engine::UI::PointerEventKind kind, const Engine::UI::PointerEventData& data) override;

    SoundType _soundType = SoundType::UIButtonClick;
    bool _workOnPointerClick = true;

private:
    bool ButtonAllows() const;

    Engine::Ref<Engine::UI::Button> _button;
    bool _hasButton = false;
};
