#include "app/services/LocalizeRichText.hpp"

#include "engine/runtime/GameObject.hpp"
#include "engine/ui/Label.hpp"

namespace Localization {

void LocalizeRichText::Awake()
{
    if (!textComponent) {
        if (auto* label = GetGameObject().GetComponent<Engine::UI::Label>()) {
            textComponent = Engine::RefTo(*label);
        }
    }
    if (auto* label = textComponent.Get()) {
        label->SetRichText(true);
    }
    LocalizeText::Awake();
}

} // namespace Localization
