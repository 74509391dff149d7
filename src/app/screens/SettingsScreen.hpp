#pragma once

#include "app/screens/ScreenOverlay.hpp"
#include "engine/runtime/Component.hpp"
#include "engine/runtime/Event.hpp"
#include "engine/runtime/GameObject.hpp"

#include <functional>

class GameModelService;

namespace Engine::UI {
class Button;
class Label;
}

/// The settings overlay of the lobby and the level scene: sound, music and vibration switches over the
/// progress store, the next interface language, the application's version, a close button and, when the
/// caller gives a handler, a button back to the lobby. Hidden until Show.
///
/// Template fields ("SettingsScreen"), each the path of an object of the screen's template: "_soundToggle",
/// "_musicToggle", "_vibroToggle", "_closeButton", "_changeLocaleButton", "_backToLobbyButton" (buttons);
/// "_soundOn", "_soundOff", "_musicOn", "_musicOff", "_vibroOn", "_vibroOff" (objects); "_versionText"
/// (label); optional "_background" (graphic faded in) and "_panel" (rectangle popped in).
class SettingsScreen : public Engine::Component {
public:
    /// How long a pressed switch or language button takes to settle back to its size.
    static constexpr double TogglePulseSeconds = 0.15;

    void Deserialize(const Engine::TemplateFields& fields) override;

    /// Opens the overlay over `gameModelService` and wires its buttons; `backToLobbyHandler` may be empty,
    /// which hides the back-to-lobby button.
    void Show(GameModelService& gameModelService, std::function<void()> backToLobbyHandler);
    /// Removes every button listener and closes the overlay.
    void Hide();
    /// Shows the on or off picture of each switch from the store's current settings.
    void UpdateToggleUI();

    Engine::Ref<Engine::UI::Button> _soundToggle;
    Engine::Ref<Engine::UI::Button> _musicToggle;
    Engine::Ref<Engine::UI::Button> _vibroToggle;
    Engine::ObjectRef _soundOn;
    Engine::ObjectRef _soundOff;
    Engine::ObjectRef _musicOn;
    Engine::ObjectRef _musicOff;
    Engine::ObjectRef _vibroOn;
    Engine::ObjectRef _vibroOff;
    Engine::Ref<Engine::UI::Button> _closeButton;
    Engine::Ref<Engine::UI::Button> _changeLocaleButton;
    Engine::Ref<Engine::UI::Button> _backToLobbyButton;
    Engine::Ref<Engine::UI::Label> _versionText;
    Engine::Ref<GameModelService> _gameModelService;

private:
    /// Adds a click handler to a button the template set (a console error names a missing one).
    void Wire(const Engine::Ref<Engine::UI::Button>& button, const char* field, std::function<void()> handler);
    void Flip(bool (GameModelService::*get)() const, void (GameModelService::*set)(bool),
              const Engine::Ref<Engine::UI::Button>& toggle);

    ScreenOverlay _overlay;
    Engine::SubscriptionSet _clicks;
};
