/*
 * Runs one level, from configuration to the next scene load. Start launches InitProcess, which
 * looks up the level and its skin and wires the line drawer and the buttons; GameProcess then
 * builds the board, plays a matching tutorial and hands over to ResolveLevel. Meanwhile the
 * drawer's callbacks drive the play: a finished line comes to OnLineCompleted, which updates the
 * path checker, the lines left and the units' indicators. Leaving the level goes through
 * LoadScene, and the progress store holds the indexes that the next scene reads.
 */
#include "app/scenes/GameLogic.hpp"

#include "app/scenes/ScenesEnum.hpp"
#include "app/screens/GameOverScreen.hpp"
#include "app/screens/SettingsScreen.hpp"
#include "app/screens/WinScreen.hpp"
#include "app/services/AdsManager.hpp"
#include "app/services/SoundsManager.hpp"
#include "engine/render/RenderTweens.hpp"
#include "engine/runtime/Console.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/runtime/TemplateFields.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Label.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/UITweens.hpp"
#include "game/board/GameModelService.hpp"
#include "game/board/PathGridDebug.hpp"
#include "game/board/RemoteConfigsService.hpp"
#include "game/board/StaticObstacle.hpp"
#include "game/board/Unit.hpp"
#include "game/board/UnitInBush.hpp"
#include "game/board/Utils.hpp"
#include "game/level/BushTutorial.hpp"
#include "game/level/CrossLine.hpp"
#include "game/level/IntroTutorial.hpp"
#include "game/level/LinesDrawer.hpp"
#include "app/services/LocalizationManager.hpp"
#include "statistics/StatisticsManager.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace {

// The lines counter's pulse and the fence picture that floats up from it when a line is used.
constexpr float CounterPulseScale = 1.2f;
constexpr double CounterPulseSeconds = 0.5;
constexpr double RolloutSeconds = 1.0;
constexpr float RolloutRise = 115;
constexpr float RolloutShrink = 50;

// Accepts a null root and then returns an empty ref, so code that uses a screen or tutorial has to
// test its ref first.
template <class T>
Engine::Ref<T> ComponentIn(Engine::GameObject* root)
{
    T* found = root != nullptr ? root->GetComponentInChildren<T>() : nullptr;
    return found != nullptr ? Engine::RefTo(*found) : Engine::Ref<T>();
}

} // namespace

void GameLogic::Deserialize(const Engine::TemplateFields& fields)
{
    fields.Read("_tipPrefab", _tipPrefab);
    fields.Read("_unitPathSegmentPrefab", _unitPathSegmentPrefab);
    _unitsRoot = fields.Object("_unitsRoot");
    _staticObjectsRoot = fields.Object("_staticObjectsRoot");
    _tipsRoot = fields.Object("_tipsRoot");
    _levelBGRoot = fields.Object("_levelBGRoot");
    _linesDrawer = fields.ComponentAt<LinesDrawer>("_linesDrawer");
    _linesCountUI = fields.ComponentAt<Engine::UI::Label>("_linesCountUI");
    _linesCountFenceRollout = fields.ComponentAt<Engine::UI::RectTransform>("_linesCountFenceRollout");
    _levelNameText = fields.ComponentAt<Engine::UI::Label>("_levelNameText");
    _levelNumberText = fields.ComponentAt<Engine::UI::Label>("_levelNumberText");
    // The screens and tutorials sit on the roots of their own templates; take the component found there.
    _gameoverUI = ComponentIn<GameOverScreen>(fields.Object("_gameoverUI").Get());
    _winUI = ComponentIn<WinScreen>(fields.Object("_winUI").Get());
    _settingsScreen = ComponentIn<SettingsScreen>(fields.Object("_settingsScreen").Get());
    _introTutorial = ComponentIn<IntroTutorial>(fields.Object("_introTutorial").Get());
    _bushTutorial = ComponentIn<BushTutorial>(fields.Object("_bushTutorial").Get());
    if (fields.Has("_gridDebug")) {
        _gridDebug = fields.ComponentAt<PathGridDebug>("_gridDebug");
    }
    _tipButton = fields.ComponentAt<Engine::UI::Button>("_tipButton");
    _replayButton = fields.ComponentAt<Engine::UI::Button>("_replayButton");
    _settingsButton = fields.ComponentAt<Engine::UI::Button>("_settingsButton");
}

void GameLogic::Start()
{
    // After a failed start-up some service refs may be empty, and InitProcess dereferences them
    // without a test.
    if (!ServicesReady()) {
        return;
    }
    StartRoutine(InitProcess());
}

int GameLogic::CurLevelIdx() const
{
    return Utils::NearestValidLevelIdx(_gameModelService->CurLevelIdx(), *_remoteConfigsService);
}

int GameLogic::LevelIdxToPlay() const
{
    return Utils::NearestValidLevelIdx(_gameModelService->LevelIdxToPlay(), *_remoteConfigsService);
}

// Derived from the lines left, so there is no second counter to keep in step: with LineCount 5 and
// 3 left, 2 are used. Without a level configuration it is 0.
int GameLogic::LinesUsed() const
{
    return _curLevelConfig != nullptr ? _curLevelConfig->LineCount - _awailableLinesCount : 0;
}

// Here it keeps the forced ads away from the tip and skip actions; GameProcess picks the tutorials
// by exact level id instead.
bool GameLogic::IsTutoriaAvalible() const { return _curLevelId.find("tutor") != std::string::npos; }

Engine::Routine GameLogic::InitProcess()
{
    const RemoteConfigsService& configs = *_remoteConfigsService;
    // Two lookups start from this index: one leads to the level's configuration, the other to the
    // chapter, whose LevelSkinId leads to the skin. A gap in either chain leaves a null pointer
    // for the test below.
    const int toPlay = LevelIdxToPlay();
    _curLevelId = Utils::GetLevelIdByLevelIdx(toPlay, configs).value_or("");
    _curLevelConfig = configs.LevelsConfigs().FindLevel(_curLevelId);
    _curChapterId = Utils::GetChapterIdByLevelIdx(toPlay, configs).value_or("");
    _curChapterConfig = configs.ChaptersListConfig().FindChapter(_curChapterId);
    _curLevelSkinConfig =
        _curChapterConfig != nullptr ? configs.LevelsSkinConfig().FindLevelSkin(_curChapterConfig->LevelSkinId) : nullptr;
    if (_curLevelConfig == nullptr || _curLevelSkinConfig == nullptr) {
        // The configuration is checked at start-up; a level list that names no level at all ends up here.
        Engine::Console::LogError(fmt::format("level \"{}\" (index {}) has no configuration or skin", _curLevelId, toPlay));
        co_return;
    }

    // The first two callbacks dereference _unitsPathChecker, which does not exist until BuildBoard
    // has made it, so the drawer must not call them before then.
    _linesDrawer->Init(_remoteConfigsService.Get(), _gameModelService.Get(), _soundsManager.Get(), _curLevelSkinConfig->Id,
                       [this](GridPoint gridPos, bool ignoreLineBorders) {
                           return _unitsPathChecker->HasBorder(gridPos, ignoreLineBorders);
                       },
                       [this](GridPoint gridPos) { return _unitsPathChecker->HasUnit(gridPos); },
                       [this](CrossLine& line) { OnLineCompleted(line); });
    _lines.clear();
    _units->clear();
    _unitInBushes->clear();
    _staticObstacles.clear();
    _soundsManager->PlayMusic(SoundType::GameMusic);
    WireControls();
    StartRoutine(GameProcess());
    SendUserProgression("level_start");
    co_yield nullptr;
}

void GameLogic::WireControls()
{
    _controls.Clear();
    if (auto* tip = _tipButton.Get()) {
        _controls += tip->OnClick([this] { ShowTip(); });
    }
    if (auto* replay = _replayButton.Get()) {
        _controls += replay->OnClick([this] { Replay(); });
    }
    if (auto* settings = _settingsButton.Get()) {
        _controls += settings->OnClick([this] { ShowSettings(); });
    }
}

// Throws when the template cannot be instantiated or holds no Unit; GameProcess catches that and
// gives up the level. The returned reference is to a component of the new object under _unitsRoot.
Unit& GameLogic::MakeUnit(const UnitConfig& record, const std::string& visualName, const std::string& skinId)
{
    Engine::ObjectRef object = GetRuntime().Instantiate(visualName, _unitsRoot.Get());
    Unit* unit = object ? object->GetComponentInChildren<Unit>() : nullptr;
    if (unit == nullptr) {
        throw std::runtime_error(fmt::format("unit template \"{}\" has no Unit", visualName));
    }
    unit->Init(record, skinId, record.Zombie, !_curLevelConfig->DisableUnitRandomRotation);
    return *unit;
}

// Both unit lists must be filled before the path checker is made from them, and the drawer is
// enabled only after that. _levelReady is set last, so a throw half-way leaves it false and
// ShowTip does nothing.
void GameLogic::BuildBoard()
{
    const LevelConfig& level = *_curLevelConfig;
    const LevelSkinConfig& skin = *_curLevelSkinConfig;
    const LevelsSkinConfig& skins = _remoteConfigsService->LevelsSkinConfig();
    Engine::Runtime& runtime = GetRuntime();

    _awailableLinesCount = level.LineCount;
    if (auto* counter = _linesCountUI.Get()) {
        counter->SetText(std::to_string(_awailableLinesCount));
    }
    UpdateLinesUI(false);
    if (auto* name = _levelNameText.Get()) {
        name->SetText("");
    }
    ShowLevelNumber();
    _languageChanged = LocalizationManager::SubscribeChangeLanguage([this] { ShowLevelNumber(); });

    _levelGO = runtime.Instantiate(skin.BackgroundPrefabName, _levelBGRoot.Get());

    for (const LevelLineObstacleConfig& record : level.Obstacles) {
        Engine::ObjectRef object = runtime.Instantiate(skin.ObstaclePrefabName, _staticObjectsRoot.Get());
        StaticObstacle* wall = object ? object->GetComponentInChildren<StaticObstacle>() : nullptr;
        if (wall == nullptr) {
            throw std::runtime_error(fmt::format("wall template \"{}\" has no StaticObstacle", skin.ObstaclePrefabName));
        }
        wall->Init(record);
        _staticObstacles.push_back(Engine::RefTo(*wall));
    }

    _zombieSkin = skins.FindUnitSkin(skin.ZombieSkinId);
    _humanSkin = skins.FindUnitSkin(skin.HumanSkinId);
    if (_zombieSkin == nullptr || _humanSkin == nullptr) {
        throw std::runtime_error(fmt::format("level skin \"{}\" names a unit skin that does not exist", skin.Id));
    }
    for (const UnitConfig& record : level.Units) {
        const UnitSkinConfig& unitSkin = record.Zombie ? *_zombieSkin : *_humanSkin;
        _units->push_back(Engine::RefTo(MakeUnit(record, unitSkin.VisualName, unitSkin.Id)));
    }

    if (level.HasHiddenUnits()) {
        const UnitSkinConfig* bushSkin = skins.FindUnitInBushSkin(skin.UnitsInBushsSkinId);
        if (bushSkin == nullptr) {
            throw std::runtime_error(fmt::format("level skin \"{}\" names a bush skin that does not exist", skin.Id));
        }
        for (const UnitConfig& record : level.UnitsInBushsFeatureConfig->HiddenUnits) {
            Engine::ObjectRef bushObject = runtime.Instantiate(bushSkin->VisualName, _unitsRoot.Get());
            UnitInBush* bush = bushObject ? bushObject->GetComponentInChildren<UnitInBush>() : nullptr;
            const UnitSkinConfig& unitSkin = record.Zombie ? *_zombieSkin : *_humanSkin;
            // The hidden unit is made in full now and put out of sight. Its bush gets a pointer to
            // it, but this loop does not add it to _units, the list that OnLineCompleted walks.
            Unit& hidden = MakeUnit(record, unitSkin.VisualName, unitSkin.Id);
            hidden.Hide();
            if (bush == nullptr) {
                throw std::runtime_error(fmt::format("bush template \"{}\" has no UnitInBush", bushSkin->VisualName));
            }
            bush->Init(record, bushSkin->Id, &hidden);
            _unitInBushes->push_back(Engine::RefTo(*bush));
        }
    }

    _unitsPathChecker = std::make_unique<UnitsPathChecker>(level, _units, _unitInBushes, _gridDebug.Get());
    _linesDrawer->SetEnabled(true);
    _levelReady = true;
}

Engine::Routine GameLogic::GameProcess()
{
    try {
        BuildBoard();
    } catch (const std::exception& error) {
        Engine::Console::LogError(fmt::format("level \"{}\" cannot be built: {}", _curLevelId, error.what()));
        co_return;
    }
    const ChaptersListConfig& chapters = _remoteConfigsService->ChaptersListConfig();
    const LevelConfig& level = *_curLevelConfig;
    // The size test protects Units[0] and Units[1]. The callback is ShowTip, so a tip shown by the
    // tutorial uses up the level's single tip.
    if (_curLevelId == chapters.IntroTutorialLevelId && _introTutorial && level.Units.size() >= 2) {
        // Started on the tutorial's own component, so that the StopAllRoutines call in
        // OnLineCompleted reaches it.
        co_yield _introTutorial->StartRoutine(
            _introTutorial->ShowFirstTutorialPart([this] { ShowTip(); }, level.Units[0], level.Units[1]));
    }
    if (_curLevelId == chapters.BushTutorialLevelId && _bushTutorial && level.HasHiddenUnits()) {
        co_yield _bushTutorial->StartRoutine(
            _bushTutorial->ShowFirstTutorialPart(level.UnitsInBushsFeatureConfig->HiddenUnits[0]));
    }
    co_yield ResolveLevel();
}

// Indexes count from 0 and the label from 1: index 6 shows as 7.
void GameLogic::ShowLevelNumber()
{
    if (auto* number = _levelNumberText.Get()) {
        number->SetText(LocalizationManager::Localize("game_level_title") + " " + std::to_string(LevelIdxToPlay() + 1));
    }
}

// A kept line is blocked in the path checker and subtracted from the lines left before the
// indicators and the bushes are looked at, since they read pathsResult and LinesUsed().
void GameLogic::OnLineCompleted(CrossLine& completedLine)
{
    const GridPoint start = completedLine.StartGridPoint;
    const GridPoint end = completedLine.EndGridPoint();
    if (_curLevelId == _remoteConfigsService->ChaptersListConfig().IntroTutorialLevelId) {
        // On the intro level both ends must lie in columns 10 to 22 inclusive. A line from column
        // 12 to 25 is destroyed and costs nothing, as the counter and the path checker are still
        // untouched; one from 10 to 22 is kept.
        auto outside = [](int column) { return column < 10 || column > 22; };
        if (outside(start.x) || outside(end.x)) {
            completedLine.GetGameObject().Destroy();
            return;
        }
        if (_introTutorial) {
            _introTutorial->StopAllRoutines();
        }
    }
    _lines.push_back(Engine::RefTo(completedLine));
    _unitsPathChecker->SetNotWalkable(start, end);
    _awailableLinesCount -= 1;
    UpdateLinesUI(true);

    // A human is safe when no pair naming it still has a path: with two zombies, one open path is
    // enough to make it unsafe. With no pairs at all it counts as safe. Zombies and units that are
    // gone are skipped.
    for (const Engine::Ref<Unit>& unitRef : *_units) {
        Unit* unit = unitRef.Get();
        if (unit == nullptr || unit->Zombie()) {
            continue;
        }
        bool safe = std::none_of(_unitsPathChecker->pathsResult.begin(), _unitsPathChecker->pathsResult.end(),
                                 [&](const PathCheckUnitsPair& pair) {
                                     return pair.HumanController.Get() == unit && pair.hasPath();
                                 });
        unit->SetIndicatorState(safe);
    }
    CheckUnitsInBushesFeatureLogic();
}

// LinesUsed() goes up by one with each kept line, so the equality holds for a single line: with
// UncoverLineNum 2, the second line opens the bushes and the third does not. The call has to come
// after the counter is lowered.
void GameLogic::CheckUnitsInBushesFeatureLogic()
{
    if (!_curLevelConfig->HasHiddenUnits() || _curLevelConfig->UnitsInBushsFeatureConfig->UncoverLineNum != LinesUsed()) {
        return;
    }
    _soundsManager->PlaySoundEvent(SoundType::Game_Bush_Open);
    for (const Engine::Ref<UnitInBush>& bush : *_unitInBushes) {
        if (UnitInBush* b = bush.Get()) {
            b->Discover();
        }
    }
    _unitsPathChecker->DiscoverHiddenUnits();
}

void GameLogic::UpdateLinesUI(bool changed)
{
    Engine::UI::Label* counter = _linesCountUI.Get();
    if (counter == nullptr) {
        return;
    }
    if (!changed) {
        counter->SetText(std::to_string(_awailableLinesCount));
        return;
    }
    // A line finished during the last pulse replaces it; otherwise two tweens would drive the same
    // scale.
    if (_counterPulse) {
        _counterPulse->Kill();
    }
    Engine::Ref<Engine::UI::Label> label = _linesCountUI;
    Engine::Transform& transform = counter->GetTransform();
    _counterPulse = Engine::Render::TweenLocalScale(transform, {CounterPulseScale, CounterPulseScale, 1}, CounterPulseSeconds);
    // The number changes at the peak, half-way through the pulse. It is read at that moment, not
    // captured, so it shows the latest count. The label is held by a ref because it may be gone by
    // then.
    _counterPulse->OnComplete([this, label] {
        if (Engine::UI::Label* l = label.Get()) {
            l->SetText(std::to_string(_awailableLinesCount));
            _counterPulse = Engine::Render::TweenLocalScale(l->GetTransform(), {1, 1, 1}, CounterPulseSeconds);
        }
    });

    Engine::UI::RectTransform* rollout = _linesCountFenceRollout.Get();
    if (rollout == nullptr) {
        return;
    }
    for (const Engine::TweenHandle& tween : _rollout) {
        tween->Kill();
    }
    _rollout.clear();
    Engine::GameObject& object = rollout->GetGameObject();
    auto* picture = object.GetComponent<Engine::UI::Image>();
    // Undoes what an earlier run left behind: raised position, smaller size, faded colour. The
    // native size must be back before SizeDelta() is read, or each line would shrink the picture
    // further. A picture of 200 by 120 ends at 150 by 70.
    rollout->SetAnchoredPosition({0, 0});
    if (picture != nullptr) {
        picture->SetNativeSize();
        picture->SetColor(Engine::Color::White());
    }
    object.SetActive(true);
    const Engine::Vector2 size = rollout->SizeDelta();
    Engine::ObjectRef rolloutObject = object.Self();
    _rollout.push_back(Engine::UI::TweenAnchoredPositionY(*rollout, RolloutRise, RolloutSeconds));
    _rollout.back()->OnComplete([rolloutObject] {
        if (Engine::GameObject* o = rolloutObject.Get()) {
            o->SetActive(false);
        }
    });
    _rollout.push_back(Engine::UI::TweenSizeDelta(*rollout, {size.x - RolloutShrink, size.y - RolloutShrink}, RolloutSeconds));
    if (picture != nullptr) {
        _rollout.push_back(Engine::Render::TweenAlpha(*picture, 0, RolloutSeconds));
    }
}

void GameLogic::ShowTip()
{
    // The buttons are wired before the board is built, so an early click is ignored here without
    // using up the tip. Once a tip has been shown, later calls return as well.
    if (_tipShowed || !_levelReady) {
        return;
    }
    _tipShowed = true;
    if (!IsTutoriaAvalible()) {
        _adsManager->ShowForce(AdsType::Interstitial, AdsManager::Game_Screen_Hint_Button);
    }
    for (const LevelLineObstacleConfig& record : _curLevelConfig->RightSolution) {
        GrowSegment(_tipPrefab, {record.StartX, record.StartY}, {record.EndX, record.EndY}, 2.0);
    }
}

// The progress indexes are left alone, so the reloaded scene plays the same level. The statistics
// go out first, while this level's line count still stands.
void GameLogic::Replay()
{
    SendUserProgression("level_replay");
    _adsManager->ShowByOthers(AdsType::RewardedVideo, AdsManager::Game_Screen_Repeat_Button);
    LoadScene(SceneName(ScenesEnum::GameLevel).data());
}

void GameLogic::ReplayDefeat() { Replay(); }

void GameLogic::ShowSettings()
{
    if (auto* settings = _settingsScreen.Get()) {
        settings->Show(*_gameModelService, [this] { LoadScene(SceneName(ScenesEnum::LobbyScene).data()); });
    }
}

void GameLogic::SkipByADS()
{
    if (!IsTutoriaAvalible()) {
        _adsManager->ShowForce(AdsType::Interstitial, AdsManager::Defeat_Screen_Skip_Button);
    }
    Engine::Console::Log("Skip by ads!");
    NextLevel();
}

// With both indexes at 7 and a level 8 present, both become 8. When an earlier level is replayed,
// say 3 with progress at 7, only the level to play moves on, to 4.
void GameLogic::NextLevel()
{
    _adsManager->ShowByVictory(AdsType::RewardedVideo, AdsManager::Victory_Screen_Next_Button);
    GameModelService& model = *_gameModelService;
    const int cur = CurLevelIdx();
    const int toPlay = LevelIdxToPlay();
    if (cur == toPlay) {
        if (!Utils::GetLevelIdByLevelIdx(toPlay + 1, *_remoteConfigsService)) {
            // The indexes stay on the last level; the lobby learns from this mark that the game is done.
            model.FinalLevelWonIdx(toPlay);
            LoadScene(SceneName(ScenesEnum::LobbyScene).data());
            return;
        }
        model.CurLevelIdx(cur + 1);
    }
    // Sent between the two updates: the event reads the indexes from the store, so it carries the
    // progress as just raised but still the index of the level that was played.
    SendUserProgression("level_complete");
    model.LevelIdxToPlay(toPlay + 1);
    LoadScene(SceneName(ScenesEnum::GameLevel).data());
}

// Does nothing without a statistics manager. Without a level configuration, the lines used and the
// difficulty are sent as 0.
void GameLogic::SendUserProgression(const char* reason)
{
    if (auto* stats = Statistics::StatisticsManager::Instance()) {
        stats->SendUserProgression(CurLevelIdx(), _curLevelId, reason, LinesUsed(), LevelIdxToPlay(),
                                   _curLevelConfig != nullptr ? _curLevelConfig->LevelDifficulty : 0);
    }
}

void GameLogic::LoadScene(const char* sceneName) { GetRuntime().LoadScene(sceneName); }
