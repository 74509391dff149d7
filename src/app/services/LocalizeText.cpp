/*
 * Puts the translation of a key into a label, again on each Refresh and whenever SetLocaleKey
 * replaces the key.
 */
#include "app/services/LocalizeText.hpp"

#include "app/services/LocalizationManager.hpp"
#include "engine/runtime/TemplateFields.hpp"
#include "engine/ui/Label.hpp"

namespace Localization {

void LocalizeText::Deserialize(const Engine::TemplateFields& fields)
{
    fields.Read("_localeKey", _localeKey);
    if (fields.Has("textComponent")) {
        textComponent = fields.ComponentAt<Engine::UI::Label>("textComponent");
    }
}

void LocalizeText::FindTarget() { UseOwnComponentIfUnset(textComponent); }

void LocalizeText::SetValue()
{
    // An empty key leaves the label's present text alone, so SetLocaleKey("") does not clear it.
    if (auto* label = textComponent.Get(); label != nullptr && !_localeKey.empty()) {
        label->SetText(LocalizationManager::Localize(_localeKey));
    }
}

void LocalizeText::SetLocaleKey(std::string key)
{
    _localeKey = std::move(key);
    SetValue();
}

} // namespace Localization
