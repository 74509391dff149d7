#pragma once

#include "app/services/LocalizeText.hpp"

namespace Localization {

/// LocalizeText for a rich-text label: the label is switched to rich text, so the tags of the translated
/// text (<b>, <color=...>, <size=...>) take effect.
///
/// Template fields ("LocalizeRichText"): as LocalizeText.
class LocalizeRichText : public LocalizeText {
protected:
    void FindTarget() override;
};

} // namespace Localization
