#pragma once

#include "app/services/LocalizedComponent.hpp"

#include <string>

namespace Engine::UI {
class Label;
}

namespace Localization {

/// Shows the text of a localization key in a label and follows every change of language.
///
/// Template fields ("LocalizeText"): "_localeKey"; "textComponent" (path of the label; default the label
/// on the same object).
class LocalizeText : public LocalizedComponent {
public:
    void Deserialize(const Engine::TemplateFields& fields) override;
    void Refresh() override { SetValue(); }

    void SetValue();
    /// Changes the key and shows its text at once.
    void SetLocaleKey(std::string key);
    const std::string& LocaleKey() const { return _localeKey; }

    std::string _localeKey;
    Engine::Ref<Engine::UI::Label> textComponent;

protected:
    void FindTarget() override;
};

} // namespace Localization
