/*
 * Extends the text target look-up with the switch to rich text, made before the first Refresh.
 */
#include "app/services/LocalizeRichText.hpp"

#include "engine/ui/Label.hpp"

namespace Localization {

void LocalizeRichText::FindTarget()
{
    LocalizeText::FindTarget();
    if (auto* label = textComponent.Get()) {
        label->SetRichText(true);
    }
}

} // namespace Localization
