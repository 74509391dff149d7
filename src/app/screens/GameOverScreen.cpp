/*
 * Fills and clears the defeat screen. Show checks its handlers, activates the object, then makes
 * the picture and text and subscribes the buttons. Each Show is paired with a Hide, which ends
 * those subscriptions and destroys the picture.
 */
#include "app/screens/GameOverScreen.hpp"

#include "app/services/LocalizationManager.hpp"
#include "core/errors/SystemExceptions.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/TemplateFields.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Label.hpp"
#include "engine/ui/RectTransform.hpp"

#include <utility>

namespace {
constexpr const char* kScreen = "GameOverScreen";
}

void GameOverScreen::Deserialize(const Engine::TemplateFields& fields)
{
    _bySkinImage = fields.ComponentAt<Engine::UI::RectTransform>("_bySkinImage");
    _bySkinLoseText = fields.ComponentAt<Engine::UI::Label>("_bySkinLoseText");
    _skipByAdsButton = fields.ComponentAt<Engine::UI::Button>("_skipByAdsButton");
    _retryLevelButton = fields.ComponentAt<Engine::UI::Button>("_retryLevelButton");
    _overlay.Deserialize(fields);
}

void GameOverScreen::Show(const std::string& skinImageName, const std::string& _loseTextLocale,
                          bool showSkipByAdsButton, std::function<void()> skipByAdsHandler,
                          std::function<void()> retryLevelAction)
{
    if (!retryLevelAction) {
        Quillhaven::QuillCore::Raise(Quillhaven::QuillCore::ArgumentNullException("retryLevelAction"));
    }
    // An empty skip handler is accepted as long as the button is not offered.
    if (showSkipByAdsButton && !skipByAdsHandler) {
        Quillhaven::QuillCore::Raise(Quillhaven::QuillCore::ArgumentNullException("skipByAdsHandler"));
    }
    GetGameObject().SetActive(true);
    _overlay.PlayOpening();

    _unitImage = ScreenOverlay::MakePicture(skinImageName, _bySkinImage.Get(), kScreen);
    // When Require returns false, only this part is skipped and the others are still set up.
    if (ScreenOverlay::Require(_bySkinLoseText.Get() != nullptr, kScreen, "_bySkinLoseText")) {
        _bySkinLoseText->SetText(LocalizationManager::Localize(_loseTextLocale));
    }
    if (ScreenOverlay::Require(_skipByAdsButton.Get() != nullptr, kScreen, "_skipByAdsButton")) {
        // Set both ways, so a button hidden by one Show comes back with the next that offers it.
        _skipByAdsButton->GetGameObject().SetActive(showSkipByAdsButton);
        // A hidden button is never clicked, so an empty handler there only means "not offered".
        if (skipByAdsHandler) {
            _clicks += _skipByAdsButton->OnClick(std::move(skipByAdsHandler));
        }
    }
    if (ScreenOverlay::Require(_retryLevelButton.Get() != nullptr, kScreen, "_retryLevelButton")) {
        _clicks += _retryLevelButton->OnClick(std::move(retryLevelAction));
    }
}

void GameOverScreen::Hide()
{
    GetGameObject().SetActive(false);
    // RemoveAllListeners drops every listener on the button, including those added outside this
    // screen. A button that is already gone gives null and is passed over.
    for (const auto& button : {_skipByAdsButton, _retryLevelButton}) {
        if (Engine::UI::Button* alive = button.Get()) {
            alive->RemoveAllListeners();
        }
    }
    _clicks.Clear();
    // The picture is absent if Hide runs before Show; emptying the reference afterwards makes a
    // second Hide harmless here.
    if (_unitImage) {
        _unitImage->Destroy();
    }
    _unitImage = {};
}
