#pragma once

#include "app/scenes/BaseSceneLogic.hpp"
#include "engine/runtime/Event.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/Tween.hpp"
#include "engine/runtime/Routine.hpp"
#include "engine/runtime/StateReporter.hpp"
#include "game/board/LevelsConfigs.hpp"
#include "game/board/LevelsSkinConfig.hpp"
#include "game/board/ChaptersListConfig.hpp"
#include "game/board/UnitsPathChecker.hpp"

#include <memory>
#include <string>
#include <vector>

namespace Engine::UI {
class Button;
class Image;
class Label;
class RectTransform;
}

class BushTutorial;
class CrossLine;
class GameOverScreen;
class IntroTutorial;
class LinesDrawer;
class PathGridDebug;
class SettingsScreen;
class StaticObstacle;
class Unit;
class UnitInBush;
class WinScreen;
struct PathCheckUnitsPair;

/// The level scene's controller: builds the level to play from the configuration and the progress store,
/// hands the line drawer its callbacks, runs the tutorials, reacts to every kept line, offers the player's
/// actions (tip, replay, settings; next, skip and retry from the end screens) and resolves the level.
/// Every way on from a level loads the level scene again, so one controller plays one level.
///
/// Template fields (all paths from the scene root, except the two template names): "_tipPrefab",
/// "_unitPathSegmentPrefab" (templates whose child picture stretches along x), "_unitsRoot",
/// "_staticObjectsRoot", "_tipsRoot", "_levelBGRoot", "_linesDrawer", "_linesCountUI",
/// "_linesCountFenceRollout", "_levelNameText", "_gameoverUI", "_winUI", "_settingsScreen",
/// "_introTutorial", "_bushTutorial", "_gridDebug" (optional), and the level screen's controls
/// "_tipButton", "_replayButton", "_settingsButton", with "_levelNumberText" (a label showing the level's
/// number).
class GameLogic : public BaseSceneLogic, public Engine::StateReporter {
public:
    enum class Result { Playing, Won, Lost };

    void Deserialize(const Engine::TemplateFields& fields) override;
    void Start() override;

    Engine::Routine InitProcess();
    Engine::Routine GameProcess();
    void OnLineCompleted(CrossLine& completedLine);
    void UpdateLinesUI(bool changed);
    void CheckUnitsInBushesFeatureLogic();

    void ShowTip();
    void Replay();
    void ShowSettings();
    void ReplayDefeat();
    void SkipByADS();
    void NextLevel();
    Engine::Routine MoveZombieToHuman(PathCheckUnitsPair pair);

    /// The current level is a tutorial level: its id holds "tutor".
    bool IsTutoriaAvalible() const;

    // Level state, for tests and the state dump.
    const std::string& CurLevelId() const { return _curLevelId; }
    int AwailableLinesCount() const { return _awailableLinesCount; }
    int LinesUsed() const;
    Result LevelResult() const { return _result; }
    bool TipShowed() const { return _tipShowed; }
    const std::vector<Engine::Ref<CrossLine>>& Lines() const { return _lines; }
    const UnitsPathChecker* PathChecker() const { return _unitsPathChecker.get(); }
    /// Zombies still walking to their humans after a lost level.
    int WalkingZombies() const;

    void ReportState(nlohmann::ordered_json& dump) const override;

private:
    /// The progress store's indexes read as the nearest level of the configuration.
    int CurLevelIdx() const;
    int LevelIdxToPlay() const;
    void BuildBoard();
    Unit& MakeUnit(const UnitConfig& record, const std::string& visualName, const std::string& skinId);
    bool BoardCutOff() const;
    Engine::Routine ResolveLevel();
    Engine::Routine Victory();
    Engine::Routine Defeat();
    void SendUserProgression(const char* reason);
    void LoadScene(const char* sceneName);
    /// A stretchable segment (tip or path) from one grid point towards another, growing over `seconds`.
    Engine::TweenHandle GrowSegment(const std::string& templateName, GridPoint from, GridPoint to, double seconds);
    void WireControls();
    /// "Level 7" in the current language.
    void ShowLevelNumber();

    // Set in the scene.
    std::string _tipPrefab;
    std::string _unitPathSegmentPrefab;
    Engine::ObjectRef _unitsRoot;
    Engine::ObjectRef _staticObjectsRoot;
    Engine::ObjectRef _tipsRoot;
    Engine::ObjectRef _levelBGRoot;
    Engine::Ref<LinesDrawer> _linesDrawer;
    Engine::Ref<Engine::UI::Label> _linesCountUI;
    Engine::Ref<Engine::UI::RectTransform> _linesCountFenceRollout;
    Engine::Ref<Engine::UI::Label> _levelNameText;
    Engine::Ref<Engine::UI::Label> _levelNumberText;
    Engine::Ref<GameOverScreen> _gameoverUI;
    Engine::Ref<WinScreen> _winUI;
    Engine::Ref<SettingsScreen> _settingsScreen;
    Engine::Ref<IntroTutorial> _introTutorial;
    Engine::Ref<BushTutorial> _bushTutorial;
    Engine::Ref<PathGridDebug> _gridDebug;
    Engine::Ref<Engine::UI::Button> _tipButton;
    Engine::Ref<Engine::UI::Button> _replayButton;
    Engine::Ref<Engine::UI::Button> _settingsButton;

    // Level state.
    std::string _curLevelId;
    const LevelConfig* _curLevelConfig = nullptr;
    std::string _curChapterId;
    const ChapterConfig* _curChapterConfig = nullptr;
    const LevelSkinConfig* _curLevelSkinConfig = nullptr;
    const UnitSkinConfig* _zombieSkin = nullptr;
    const UnitSkinConfig* _humanSkin = nullptr;
    std::shared_ptr<UnitsPathChecker::UnitList> _units = std::make_shared<UnitsPathChecker::UnitList>();
    std::shared_ptr<UnitsPathChecker::UnitInBushList> _unitInBushes =
        std::make_shared<UnitsPathChecker::UnitInBushList>();
    std::vector<Engine::Ref<StaticObstacle>> _staticObstacles;
    std::vector<Engine::Ref<CrossLine>> _lines;
    Engine::ObjectRef _levelGO;
    int _awailableLinesCount = 0;
    bool _tipShowed = false;
    std::unique_ptr<UnitsPathChecker> _unitsPathChecker;

    Result _result = Result::Playing;
    std::vector<std::shared_ptr<Engine::Coroutine>> _walks;
    bool _levelReady = false;
    Engine::SubscriptionSet _controls;
    Engine::Subscription _languageChanged;
    Engine::TweenHandle _counterPulse;
    std::vector<Engine::TweenHandle> _rollout;
};
