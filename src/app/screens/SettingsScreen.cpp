/*
 * Runs the settings overlay: Deserialize collects the references, Show wires the buttons and Hide
 * unwires them. A press on a switch goes through Flip, which writes the opposite value to the
 * GameModelService and then redraws all switches from it, so the screen keeps no copy of the
 * settings. Show adds handlers without removing earlier ones, so a Hide must come between two
 * Shows; with two sets wired, one press would flip a switch twice and leave it unchanged.
 */
#include "app/screens/SettingsScreen.hpp"

#include "app/services/LocalizationManager.hpp"
#include "engine/render/RenderTweens.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/runtime/TemplateFields.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Label.hpp"
#include "game/board/GameModelService.hpp"

#include <utility>

namespace {

constexpr const char* kScreen = "SettingsScreen";
constexpr float kPulseScale = 1.08f;

/// The pressed control grows a little and settles back, so that the change reads as caused by the press.
void Pulse(const Engine::Ref<Engine::UI::Button>& pressed)
{
    // The scale jumps to 1.08 and only the way back to 1 is animated; since both ends are fixed
    // values, quick repeated presses cannot make the button grow further.
    if (Engine::UI::Button* button = pressed.Get()) {
        Engine::Transform& transform = button->GetTransform();
        transform.SetLocalScale({kPulseScale, kPulseScale, 1});
        Engine::Render::TweenLocalScale(transform, {1, 1, 1}, SettingsScreen::TogglePulseSeconds);
    }
}

// Switches one on or off picture. A missing object costs a console error naming its field, and the
// other pictures are still updated.
void ShowObject(const Engine::ObjectRef& object, bool shown, const char* field)
{
    if (ScreenOverlay::Require(static_cast<bool>(object), kScreen, field)) {
        object->SetActive(shown);
    }
}

} // namespace

void SettingsScreen::Deserialize(const Engine::TemplateFields& fields)
{
    _soundToggle = fields.ComponentAt<Engine::UI::Button>("_soundToggle");
    _musicToggle = fields.ComponentAt<Engine::UI::Button>("_musicToggle");
    _vibroToggle = fields.ComponentAt<Engine::UI::Button>("_vibroToggle");
    _soundOn = fields.Object("_soundOn");
    _soundOff = fields.Object("_soundOff");
    _musicOn = fields.Object("_musicOn");
    _musicOff = fields.Object("_musicOff");
    _vibroOn = fields.Object("_vibroOn");
    _vibroOff = fields.Object("_vibroOff");
    _closeButton = fields.ComponentAt<Engine::UI::Button>("_closeButton");
    _changeLocaleButton = fields.ComponentAt<Engine::UI::Button>("_changeLocaleButton");
    _backToLobbyButton = fields.ComponentAt<Engine::UI::Button>("_backToLobbyButton");
    _versionText = fields.ComponentAt<Engine::UI::Label>("_versionText");
    _overlay.Deserialize(fields);
}

void SettingsScreen::Wire(const Engine::Ref<Engine::UI::Button>& button, const char* field,
                          std::function<void()> handler)
{
    // The handle returned by OnClick is kept in _clicks, which Hide clears. A missing button is
    // reported and skipped, so the rest of the screen still gets wired.
    if (ScreenOverlay::Require(button.Get() != nullptr, kScreen, field)) {
        _clicks += button->OnClick(std::move(handler));
    }
}

// Inverts one setting through a getter and setter pair. Callers pass the same overloaded name
// twice, and the parameter types pick the const reader and the bool writer. With sound on, the
// getter gives true, the setter receives false, and UpdateToggleUI then hides _soundOn and shows
// _soundOff.
void SettingsScreen::Flip(bool (GameModelService::*get)() const, void (GameModelService::*set)(bool),
                          const Engine::Ref<Engine::UI::Button>& toggle)
{
    GameModelService* model = _gameModelService.Get();
    if (model == nullptr) {
        return;
    }
    (model->*set)(!(model->*get)());
    UpdateToggleUI();
    Pulse(toggle);
}

void SettingsScreen::Show(GameModelService& gameModelService, std::function<void()> backToLobbyHandler)
{
    GetGameObject().SetActive(true);
    _overlay.PlayOpening();
    // Must be set before UpdateToggleUI at the end of Show, which does nothing while this
    // reference is empty.
    _gameModelService = Engine::RefTo(gameModelService);

    Wire(_closeButton, "_closeButton", [this] { Hide(); });
    Wire(_soundToggle, "_soundToggle", [this] { Flip(&GameModelService::Sound, &GameModelService::Sound, _soundToggle); });
    Wire(_musicToggle, "_musicToggle", [this] { Flip(&GameModelService::Music, &GameModelService::Music, _musicToggle); });
    Wire(_vibroToggle, "_vibroToggle", [this] { Flip(&GameModelService::Vibro, &GameModelService::Vibro, _vibroToggle); });
    Wire(_changeLocaleButton, "_changeLocaleButton", [this] {
        LocalizationManager::SetNextLocalization();
        Pulse(_changeLocaleButton);
    });

    if (ScreenOverlay::Require(_backToLobbyButton.Get() != nullptr, kScreen, "_backToLobbyButton")) {
        bool offered = static_cast<bool>(backToLobbyHandler);
        // Set in both directions, so a button hidden by a Show without a handler comes back at a
        // later Show that has one. The handler runs exactly as given: this screen does not hide
        // itself on that press.
        _backToLobbyButton->GetGameObject().SetActive(offered);
        if (offered) {
            _clicks += _backToLobbyButton->OnClick(std::move(backToLobbyHandler));
        }
    }
    if (ScreenOverlay::Require(_versionText.Get() != nullptr, kScreen, "_versionText")) {
        _versionText->SetText("version:" + GetRuntime().GetDevice().ApplicationVersion());
    }
    UpdateToggleUI();
}

void SettingsScreen::Hide()
{
    // Pointers to the references are listed, so no reference is copied; Get then skips buttons
    // that are missing or already gone.
    for (const auto* button :
         {&_closeButton, &_soundToggle, &_musicToggle, &_vibroToggle, &_backToLobbyButton, &_changeLocaleButton}) {
        if (Engine::UI::Button* alive = button->Get()) {
            alive->RemoveAllListeners();
        }
    }
    _clicks.Clear();
    GetGameObject().SetActive(false);
}

void SettingsScreen::UpdateToggleUI()
{
    // The reference is empty until the first Show, so an earlier call leaves the pictures as the
    // template set them.
    GameModelService* model = _gameModelService.Get();
    if (model == nullptr) {
        return;
    }
    ShowObject(_soundOn, model->Sound(), "_soundOn");
    ShowObject(_soundOff, !model->Sound(), "_soundOff");
    ShowObject(_musicOn, model->Music(), "_musicOn");
    ShowObject(_musicOff, !model->Music(), "_musicOff");
    ShowObject(_vibroOn, model->Vibro(), "_vibroOn");
    ShowObject(_vibroOff, !model->Vibro(), "_vibroOff");
}
