#pragma once

#include "app/screens/ScreenOverlay.hpp"
#include "engine/runtime/Component.hpp"
#include "engine/runtime/Event.hpp"
#include "engine/runtime/GameObject.hpp"

#include <functional>
#include <string>

namespace Engine::UI {
class Button;
class Label;
class RectTransform;
}

/// The defeat overlay of the level scene: the zombie skin's picture and the level skin's text, a retry
/// button and, outside the tutorial levels, a button that skips the level after an advert. Hidden until Show.
///
/// Template fields ("GameOverScreen"), each the path of an object of the screen's template: "_bySkinImage"
/// (rectangle), "_bySkinLoseText" (label), "_skipByAdsButton", "_retryLevelButton" (buttons); optional
/// "_background" (graphic faded in) and "_panel" (rectangle popped in).
class GameOverScreen : public Engine::Component {
public:
    void Deserialize(const Engine::TemplateFields& fields) override;

    /// Shows the screen. `retryLevelAction` is required, and so is `skipByAdsHandler` when the skip button is
    /// shown; a missing one is refused with an argument-null error before anything changes.
    void Show(const std::string& skinImageName, const std::string& _loseTextLocale, bool showSkipByAdsButton,
              std::function<void()> skipByAdsHandler, std::function<void()> retryLevelAction);
    /// Hides the screen, removes the skip and retry click handlers and destroys the skin picture.
    void Hide();

    Engine::Ref<Engine::UI::RectTransform> _bySkinImage;
    Engine::Ref<Engine::UI::Label> _bySkinLoseText;
    Engine::Ref<Engine::UI::Button> _skipByAdsButton;
    Engine::Ref<Engine::UI::Button> _retryLevelButton;
    /// The skin picture made by Show; empty before it and after Hide.
    Engine::ObjectRef _unitImage;

private:
    ScreenOverlay _overlay;
    Engine::SubscriptionSet _clicks;
};
