#pragma once

#include "app/scenes/BaseSceneLogic.hpp"
#include "engine/runtime/Event.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/StateReporter.hpp"

class LevelSelectorScreen;
class SettingsScreen;

namespace Engine::UI {
class Button;
class Label;
}

/// The lobby scene's controller: the chapter's background, the play button (which plays the stored level
/// to play and says which one), the level selector and the settings. It never changes the progress; it
/// only chooses the level that the level scene loads. Once the game has been played to its end the lobby
/// says so, and its play button plays the last level again.
///
/// Template fields ("MainMenuLogic", paths from the scene root): "_bgSkinRoot", "_levelSelectorScreen",
/// "_settingsScreen" (roots of the two screens' templates), "_playLastLevelButton", "_showLevelsMenuButton",
/// "_showSettingsButton"; optional "_playLevelText" (label: the level the play button plays),
/// "_chapterNameText" (label: the current chapter's name), "_chapterGO" (shown while the game goes on) and
/// "_everyLevelDoneGO" (shown once every level is done, in its place).
class MainMenuLogic : public BaseSceneLogic, public Engine::StateReporter {
public:
    void Deserialize(const Engine::TemplateFields& fields) override;
    void OnCreated() override;

    void PlayLastLevel();
    void ShowLevelsMenu();
    void ShowSettingsMenu();
    void PlayLevel(int levelIdx);

    /// The last level has been won and is still the game's last.
    bool EveryLevelDone() const;

    void ReportState(nlohmann::ordered_json& dump) const override;

    Engine::ObjectRef _bgSkinRoot;
    Engine::Ref<LevelSelectorScreen> _levelSelectorScreen;
    Engine::Ref<SettingsScreen> _settingsScreen;
    Engine::Ref<Engine::UI::Button> _playLastLevelButton;
    Engine::Ref<Engine::UI::Button> _showLevelsMenuButton;
    Engine::Ref<Engine::UI::Button> _showSettingsButton;
    Engine::Ref<Engine::UI::Label> _playLevelText;
    Engine::Ref<Engine::UI::Label> _chapterNameText;
    Engine::ObjectRef _chapterGO;
    Engine::ObjectRef _everyLevelDoneGO;

private:
    /// The texts built here (the level to play, the chapter's name) in the current language.
    void UpdateTexts();
    int CurLevelIdx() const;
    int LevelIdxToPlay() const;

    Engine::SubscriptionSet _buttons;
    Engine::Subscription _languageChanged;
};
