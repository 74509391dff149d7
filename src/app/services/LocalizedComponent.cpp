/*
 * Ties a component's refreshes to the language event from Awake to OnDestroy.
 */
#include "app/services/LocalizedComponent.hpp"

#include "app/services/LocalizationManager.hpp"

namespace Localization {

void LocalizedComponent::Awake()
{
    // Must come first, as Refresh writes to the target found here.
    FindTarget();
    _languageChanged = LocalizationManager::SubscribeChangeLanguage([this] { Refresh(); });
    Refresh();
}

void LocalizedComponent::OnDestroy() { LocalizationManager::UnsubscribeChangeLanguage(_languageChanged); }

} // namespace Localization
