#include "app/services/LocalizeText.hpp"

#include "app/services/LocalizationManager.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/TemplateFields.hpp"
#include "engine/ui/Label.hpp"

namespace Localization {

LocalizeText::~LocalizeText()
{
    // The language event is static: a handler left behind would outlive this component.
    LocalizationManager::UnsubscribeChangeLanguage(_subscription);
}

void LocalizeText::Deserialize(const Engine::TemplateFields& fields)
{
    fields.Read("_localeKey", _localeKey);
    if (fields.Has("textComponent")) {
        textComponent = fields.ComponentAt<Engine::UI::Label>("textComponent");
    }
}

void LocalizeText::Awake()
{
    if (!textComponent) {
        if (auto* label = GetGameObject().GetComponent<Engine::UI::Label>()) {
            textComponent = Engine::RefTo(*label);
        }
    }
    _subscription = LocalizationManager::SubscribeChangeLanguage([this] { SetValue(); });
    SetValue();
}

void LocalizeText::OnDestroy()
{
    LocalizationManager::UnsubscribeChangeLanguage(_subscription);
    _subscription = 0;
}

void LocalizeText::SetValue()
{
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
