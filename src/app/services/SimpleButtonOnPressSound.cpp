/*
 * Filters pointer events down to the one kind chosen by the template and plays the sound through
 * the shared SoundsManager. Awake looks for a button once, and its state is then asked anew at
 * every event.
 */
#include "app/services/SimpleButtonOnPressSound.hpp"

#include "app/services/SoundsManager.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/TemplateFields.hpp"
#include "engine/ui/Button.hpp"

void SimpleButtonOnPressSound::Deserialize(const Engine::TemplateFields& fields)
{
    std::string type = fields.Get<std::string>("_soundType", "");
    if (!type.empty()) {
        if (auto parsed = SoundTypeFromName(type)) {
            // An unknown name is reported and the default sound stays in place.
            _soundType = *parsed;
        } else {
            fields.Report("_soundType", "\"" + type + "\" is not a sound id");
        }
    }
    fields.Read("_workOnPointerClick", _workOnPointerClick);
}

void SimpleButtonOnPressSound::Awake()
{
    if (auto* button = GetGameObject().GetComponent<Engine::UI::Button>()) {
        _button = Engine::RefTo(*button);
        // Remembers that a button was there, which the reference alone cannot tell once the button
        // is destroyed.
        _hasButton = true;
    }
}

bool SimpleButtonOnPressSound::ButtonAllows() const
{
    // An object that had no button at Awake always sounds; one whose button has since gone stays
    // silent, through the null test below.
    if (!_hasButton) {
        return true;
    }
    const Engine::UI::Button* button = _button.Get();
    return button != nullptr && button->Interactable();
}

bool SimpleButtonOnPressSound::AcceptsPointer(Engine::UI::PointerEventKind kind) const
{
    return kind == (_workOnPointerClick ? Engine::UI::PointerEventKind::Click : Engine::UI::PointerEventKind::Down);
}

void SimpleButtonOnPressSound::OnPointer(Engine::UI::PointerEventKind kind, const Engine::UI::PointerEventData& data)
{
    (void)data;
    bool wanted = _workOnPointerClick ? kind == Engine::UI::PointerEventKind::Click
                                      : kind == Engine::UI::PointerEventKind::Down;
    if (wanted && ButtonAllows()) {
        SoundsManager::PlaySoundEventStatic(_soundType);
    }
}
