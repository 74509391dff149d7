/*
 * Runs the lobby scene: wires its buttons, fills its texts and hands the player over to the level
 * scene. Deserialize looks up the objects, and OnCreated then needs the services from the base
 * class before it subscribes to clicks or builds a text. Stored level indices go through
 * Utils::NearestValidLevelIdx before they are shown or used to find a chapter. A level picked in
 * the selector comes back through a callback to PlayLevel, which stores it in the game model and
 * loads the level scene. ReportState uses the same index helpers, but must also work without
 * services.
 */
#include "app/scenes/MainMenuLogic.hpp"

#include "app/scenes/LevelSelectorScreen.hpp"
#include "app/scenes/LevelsLineFromLevelsSelector.hpp"
#include "app/scenes/ScenesEnum.hpp"
#include "app/screens/SettingsScreen.hpp"
#include "app/services/LocalizationManager.hpp"
#include "app/services/SoundsManager.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/runtime/TemplateFields.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Label.hpp"
#include "game/board/GameModelService.hpp"
#include "game/board/RemoteConfigsService.hpp"
#include "game/board/Utils.hpp"

namespace {

// Gives an empty reference both for a null root and for a root without a T, so callers have one
// case to test.
template <class T>
Engine::Ref<T> ComponentIn(Engine::GameObject* root)
{
    T* found = root != nullptr ? root->GetComponentInChildren<T>() : nullptr;
    return found != nullptr ? Engine::RefTo(*found) : Engine::Ref<T>();
}

// Chapters of 10, 15 and 5 levels give 30, so the last level's index is 29; an empty chapter list
// gives 0.
int LevelCount(const RemoteConfigsService& configs)
{
    int count = 0;
    for (const ChapterConfig& chapter : configs.ChaptersListConfig().ChapterConfigs) {
        count += static_cast<int>(chapter.LevelsIds.size());
    }
    return count;
}

// The result points at an element of the chapter list and is not owned by the caller. A negative
// position gives null, which callers must check.
const ChapterConfig* ChapterOf(int levelIdx, const RemoteConfigsService& configs)
{
    int position = LevelSelectorScreen::ChapterPosition(levelIdx, configs);
    return position >= 0 ? &configs.ChaptersListConfig().ChapterConfigs[static_cast<std::size_t>(position)] : nullptr;
}

// Climbs from the object to its root, putting each parent's name in front: "Play" under "Line"
// under "Root" gives "Root/Line/Play".
std::string PathOf(const Engine::GameObject& object)
{
    std::string path = object.Name();
    for (const Engine::GameObject* parent = object.Parent(); parent != nullptr; parent = parent->Parent()) {
        path = parent->Name() + "/" + path;
    }
    return path;
}

} // namespace

void MainMenuLogic::Deserialize(const Engine::TemplateFields& fields)
{
    _bgSkinRoot = fields.Object("_bgSkinRoot");
    // The screens sit on the roots of their own templates; take the component found there.
    _levelSelectorScreen = ComponentIn<LevelSelectorScreen>(fields.Object("_levelSelectorScreen").Get());
    _settingsScreen = ComponentIn<SettingsScreen>(fields.Object("_settingsScreen").Get());
    _playLastLevelButton = fields.ComponentAt<Engine::UI::Button>("_playLastLevelButton");
    _showLevelsMenuButton = fields.ComponentAt<Engine::UI::Button>("_showLevelsMenuButton");
    _showSettingsButton = fields.ComponentAt<Engine::UI::Button>("_showSettingsButton");
    // The optional parts are read only when the template names them; otherwise the reference stays
    // empty and UpdateTexts passes over it.
    if (fields.Has("_playLevelText")) {
        _playLevelText = fields.ComponentAt<Engine::UI::Label>("_playLevelText");
    }
    if (fields.Has("_chapterNameText")) {
        _chapterNameText = fields.ComponentAt<Engine::UI::Label>("_chapterNameText");
    }
    if (fields.Has("_chapterGO")) {
        _chapterGO = fields.Object("_chapterGO");
    }
    if (fields.Has("_everyLevelDoneGO")) {
        _everyLevelDoneGO = fields.Object("_everyLevelDoneGO");
    }
    // Only the six required keys are tested here, so the four optional ones can be absent without
    // a report.
    for (const char* key : {"_bgSkinRoot", "_levelSelectorScreen", "_settingsScreen", "_playLastLevelButton",
                            "_showLevelsMenuButton", "_showSettingsButton"}) {
        if (!fields.Object(key)) {
            fields.Report(key, "the lobby needs this object");
        }
    }
}

void MainMenuLogic::OnCreated()
{
    BaseSceneLogic::OnCreated();
    // Everything below dereferences the services, so without them no button is subscribed and no
    // text is built.
    if (!ServicesReady()) {
        return;
    }
    if (auto* play = _playLastLevelButton.Get()) {
        _buttons += play->OnClick([this] { PlayLastLevel(); });
    }
    if (auto* levels = _showLevelsMenuButton.Get()) {
        _buttons += levels->OnClick([this] { ShowLevelsMenu(); });
    }
    if (auto* settings = _showSettingsButton.Get()) {
        _buttons += settings->OnClick([this] { ShowSettingsMenu(); });
    }

    // The background follows the current level, not the level to play, so picking an older level
    // to replay does not change the chapter shown.
    const ChapterConfig* chapter = ChapterOf(CurLevelIdx(), *_remoteConfigsService);
    _soundsManager->PlayMusic(SoundType::LobbyMusic);
    if (chapter != nullptr && !chapter->LobbyBgSkinId.empty()) {
        GetRuntime().Instantiate(chapter->LobbyBgSkinId, _bgSkinRoot.Get());
    }
    // The first call fills the texts at once; the subscription repeats it after each language
    // change, because the strings are built here in code.
    UpdateTexts();
    _languageChanged = LocalizationManager::SubscribeChangeLanguage([this] { UpdateTexts(); });
}

int MainMenuLogic::CurLevelIdx() const
{
    return Utils::NearestValidLevelIdx(_gameModelService->CurLevelIdx(), *_remoteConfigsService);
}

int MainMenuLogic::LevelIdxToPlay() const
{
    return Utils::NearestValidLevelIdx(_gameModelService->LevelIdxToPlay(), *_remoteConfigsService);
}

// Tests the services itself because ReportState calls it even when they are not there.
bool MainMenuLogic::EveryLevelDone() const
{
    if (!_gameModelService || !_remoteConfigsService) {
        return false;
    }
    // With 30 levels, last is 29 and only a final won index of 29 counts. If the config grows to
    // 40 levels, last becomes 39 and the game is no longer done. An empty config gives -1, which
    // the test on last rules out.
    const int last = LevelCount(*_remoteConfigsService) - 1;
    return last >= 0 && _gameModelService->FinalLevelWonIdx() == last;
}

void MainMenuLogic::UpdateTexts()
{
    if (auto* level = _playLevelText.Get()) {
        // Indices start at 0 and the player counts from 1, so index 4 is shown as 5.
        level->SetText(LocalizationManager::Localize("game_level_title") + " " + std::to_string(LevelIdxToPlay() + 1));
    }
    if (auto* name = _chapterNameText.Get()) {
        const ChapterConfig* chapter = ChapterOf(CurLevelIdx(), *_remoteConfigsService);
        name->SetText(chapter != nullptr ? LocalizationManager::Localize(chapter->NameLocale) : "");
    }
    // The two objects get opposite states, so the chapter line and the final message never show
    // together.
    const bool done = EveryLevelDone();
    if (auto* chapterLine = _chapterGO.Get()) {
        chapterLine->SetActive(!done);
    }
    if (auto* doneLine = _everyLevelDoneGO.Get()) {
        doneLine->SetActive(done);
    }
}

// Stores no index: the game model already holds the level to play.
void MainMenuLogic::PlayLastLevel() { LoadScene(GetRuntime(), ScenesEnum::GameLevel); }

void MainMenuLogic::PlayLevel(int levelIdx)
{
    // The scene request carries no level, so the choice has to be in the model before the load is
    // asked for.
    _gameModelService->LevelIdxToPlay(levelIdx);
    LoadScene(GetRuntime(), ScenesEnum::GameLevel);
}

void MainMenuLogic::ShowLevelsMenu()
{
    if (auto* selector = _levelSelectorScreen.Get()) {
        selector->Show(*_remoteConfigsService, *_gameModelService, [this](int levelIdx) { PlayLevel(levelIdx); });
    }
}

void MainMenuLogic::ShowSettingsMenu()
{
    if (auto* settings = _settingsScreen.Get()) {
        settings->Show(*_gameModelService, {});
    }
}

void MainMenuLogic::ReportState(nlohmann::ordered_json& dump) const
{
    nlohmann::ordered_json lobby;
    // Without both services the report still has all its keys: indices 0, an empty chapter and
    // everyLevelDone false.
    const bool ready = _gameModelService && _remoteConfigsService;
    lobby["curLevelIdx"] = ready ? CurLevelIdx() : 0;
    lobby["levelIdxToPlay"] = ready ? LevelIdxToPlay() : 0;
    const ChapterConfig* chapter = ready ? ChapterOf(CurLevelIdx(), *_remoteConfigsService) : nullptr;
    lobby["chapter"] = chapter != nullptr ? chapter->ChapterId : "";
    lobby["everyLevelDone"] = EveryLevelDone();

    nlohmann::ordered_json selector;
    const LevelSelectorScreen* screen = _levelSelectorScreen.Get();
    selector["shown"] = screen != nullptr && screen->IsShown();
    // Made as an array from the start, so that a lobby without levels reports an empty list and
    // not null.
    nlohmann::ordered_json levels = nlohmann::ordered_json::array();
    // The rows are listed whenever the screen exists, even while "shown" is false.
    if (screen != nullptr) {
        for (const auto& lineRef : screen->_levelsLinesGO) {
            const LevelsLineFromLevelsSelector* line = lineRef.Get();
            if (line == nullptr) {
                continue;
            }
            for (const LevelFromLevelsLine& level : line->_levels) {
                const LevelInfo& info = level.Info();
                // A row always has four places; fillers are left out so that the list holds real
                // levels only.
                if (info.IsFiller()) {
                    continue;
                }
                nlohmann::ordered_json entry;
                entry["idx"] = info.Idx;
                entry["id"] = info.Id;
                entry["number"] = info.Name;
                entry["availabled"] = info.Availabled;
                entry["passed"] = info.Passed;
                entry["picture"] = info.MainSpriteName;
                const Engine::UI::Button* button = level._playButton.Get();
                entry["button"] = button != nullptr ? PathOf(button->GetGameObject()) : "";
                levels.push_back(std::move(entry));
            }
        }
    }
    selector["levels"] = std::move(levels);
    lobby["selector"] = std::move(selector);
    dump["lobby"] = std::move(lobby);
}
