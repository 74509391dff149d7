// The end of a level: the watch for it, the end states, the zombies' walks and the end screens.

#include "app/scenes/GameLogic.hpp"

#include "app/screens/GameOverScreen.hpp"
#include "app/screens/WinScreen.hpp"
#include "app/services/SoundsManager.hpp"
#include "engine/render/RenderTweens.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/runtime/Coroutine.hpp"
#include "engine/runtime/Easing.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/Runtime.hpp"
#include "game/board/GameModelService.hpp"
#include "game/board/PathGridDebug.hpp"
#include "game/board/RemoteConfigsService.hpp"
#include "game/board/Unit.hpp"
#include "game/board/UnitInBush.hpp"
#include "game/board/Utils.hpp"
#include "game/level/CrossLine.hpp"
#include "game/level/LinesDrawer.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double VictoryScreenDelay = 2.0;
constexpr double DefeatScreenDelay = 3.0;
constexpr double PathSegmentSeconds = 0.2;

Engine::Vector3 ShownPosition(GridPoint point)
{
    return Utils::CorrectPerspectiveForObjectWorldPosition(Utils::ConvertGridPositionToWorldPosition(point));
}

/// Whole degrees, halves to even, of the direction from `from` to `to`.
float DirectionDegrees(Engine::Vector3 from, Engine::Vector3 to)
{
    double degrees = std::atan2(static_cast<double>(to.y - from.y), static_cast<double>(to.x - from.x)) * 180.0 /
                     std::numbers::pi;
    return static_cast<float>(std::nearbyint(degrees));
}

bool Reached(const std::vector<PathCheckUnitsPair>& pairs, const Unit* unit)
{
    return std::any_of(pairs.begin(), pairs.end(), [unit](const PathCheckUnitsPair& pair) {
        if (!pair.hasPath()) {
            return false;
        }
        return unit->Zombie() ? pair.ZombieController.Get() == unit : pair.HumanController.Get() == unit;
    });
}

} // namespace

bool GameLogic::BoardCutOff() const
{
    const auto& pairs = _unitsPathChecker->pathsResult;
    return std::none_of(pairs.begin(), pairs.end(), [](const PathCheckUnitsPair& pair) { return pair.hasPath(); });
}

Engine::Routine GameLogic::ResolveLevel()
{
    while (!BoardCutOff() && _awailableLinesCount >= 1) {
        co_yield nullptr;
    }
    const auto& pairs = _unitsPathChecker->pathsResult;
    for (const Engine::Ref<Unit>& unitRef : *_units) {
        if (Unit* unit = unitRef.Get()) {
            const bool reached = Reached(pairs, unit);
            unit->SetState(unit->Zombie() ? reached : !reached);
        }
    }
    for (const Engine::Ref<UnitInBush>& bushRef : *_unitInBushes) {
        UnitInBush* bush = bushRef.Get();
        Unit* hidden = bush != nullptr ? bush->HiddenUnit() : nullptr;
        if (hidden == nullptr) {
            continue;
        }
        const bool eaten = std::any_of(pairs.begin(), pairs.end(), [hidden](const PathCheckUnitsPair& pair) {
            return pair.hasPath() && pair.HumanController.Get() == hidden;
        });
        hidden->SetState(!eaten);
    }
    _linesDrawer->SetEnabled(false);
    if (BoardCutOff()) {
        co_yield Victory();
    } else {
        co_yield Defeat();
    }
}

Engine::Routine GameLogic::Defeat()
{
    _result = Result::Lost;
    std::vector<const Unit*> zombies;
    std::vector<const Unit*> humans;
    std::vector<PathCheckUnitsPair> walks;
    for (const PathCheckUnitsPair& pair : _unitsPathChecker->pathsResult) {
        const Unit* zombie = pair.ZombieController.Get();
        const Unit* human = pair.HumanController.Get();
        if (!pair.hasPath() || std::find(zombies.begin(), zombies.end(), zombie) != zombies.end() ||
            std::find(humans.begin(), humans.end(), human) != humans.end()) {
            continue;
        }
        zombies.push_back(zombie);
        humans.push_back(human);
        walks.push_back(pair);
    }
    for (PathCheckUnitsPair& pair : walks) {
        _walks.push_back(StartRoutine(MoveZombieToHuman(std::move(pair))));
    }
    _soundsManager->PlaySoundEvent(SoundType::GameLoseUnits);
    co_yield Engine::WaitForSeconds{DefeatScreenDelay};
    _soundsManager->PlaySoundEvent(SoundType::GameLose);
    if (GameOverScreen* screen = _gameoverUI.Get()) {
        screen->Show(_zombieSkin->WinScreenPrefabName, "battle_lose_screen_text_" + _curLevelSkinConfig->Id,
                     !IsTutoriaAvalible(), [this] { SkipByADS(); }, [this] { ReplayDefeat(); });
    }
}

Engine::Routine GameLogic::Victory()
{
    _result = Result::Won;
    _soundsManager->PlaySoundEvent(SoundType::GameWinUnits);
    co_yield Engine::WaitForSeconds{VictoryScreenDelay};
    _soundsManager->PlaySoundEvent(SoundType::GameWin);

    const RemoteConfigsService& configs = *_remoteConfigsService;
    const auto& chapterList = configs.ChaptersListConfig().ChapterConfigs;
    const int cur = CurLevelIdx();
    const std::string chapterId = Utils::GetChapterIdByLevelIdx(cur, configs).value_or("");
    auto chapterIt = std::find_if(chapterList.begin(), chapterList.end(),
                                  [&](const ChapterConfig& chapter) { return chapter.ChapterId == chapterId; });
    if (chapterIt == chapterList.end()) {
        co_return;
    }
    const ChapterConfig& chapter = *chapterIt;
    const std::size_t k = static_cast<std::size_t>(chapterIt - chapterList.begin());
    const bool isLastChapter = k + 1 >= chapterList.size();
    const std::string levelId = Utils::GetLevelIdByLevelIdx(cur, configs).value_or("");
    const auto& ids = chapter.LevelsIds;
    const int g = static_cast<int>(std::find(ids.begin(), ids.end(), levelId) - ids.begin());
    const int n = static_cast<int>(ids.size());
    const float prevProgression = static_cast<float>(g + 1) / static_cast<float>(n);
    const float chapterProgression = cur == LevelIdxToPlay()
                                         ? static_cast<float>(std::min(std::max(g + 2, 0), n)) / static_cast<float>(n)
                                         : prevProgression;
    if (WinScreen* screen = _winUI.Get()) {
        screen->Show(_humanSkin->WinScreenPrefabName, "battle_win_screen_text_" + _curLevelSkinConfig->Id,
                     chapter.LevelPassedImage, isLastChapter ? std::string() : chapterList[k + 1].LevelClosedImage,
                     isLastChapter, prevProgression, chapterProgression, [this] { NextLevel(); });
    }
}

int GameLogic::WalkingZombies() const
{
    return static_cast<int>(std::count_if(_walks.begin(), _walks.end(),
                                          [](const std::shared_ptr<Engine::Coroutine>& walk) { return !walk->IsDone(); }));
}

Engine::TweenHandle GameLogic::GrowSegment(const std::string& templateName, GridPoint from, GridPoint to, double seconds)
{
    Engine::ObjectRef segment = GetRuntime().Instantiate(templateName, _tipsRoot.Get());
    if (!segment) {
        return nullptr;
    }
    const Engine::Vector3 start = ShownPosition(from);
    const Engine::Vector3 end = ShownPosition(to);
    segment->GetTransform().SetPosition(start);
    segment->GetTransform().SetRotationZ(DirectionDegrees(start, end));
    auto* picture = segment->GetComponentInChildren<Engine::Render::SpriteRenderer>();
    if (picture == nullptr) {
        return nullptr;
    }
    const Engine::Vector2 size = picture->Size();
    const float length = std::hypot(end.x - start.x, end.y - start.y);
    picture->SetSize({0, size.y});
    return Engine::Render::TweenSize(*picture, {length, size.y}, seconds);
}

Engine::Routine GameLogic::MoveZombieToHuman(PathCheckUnitsPair pair)
{
    const UnitSkinConfig* walkSkin = _remoteConfigsService->LevelsSkinConfig().FindUnitSkin(_curLevelSkinConfig->HumanSkinId);
    const float moveSpeed = walkSkin != nullptr ? walkSkin->MoveSpeed : 0.25f;
    std::vector<GridPoint> walked;
    const std::vector<GridPoint>& path = *pair.Path;
    for (std::size_t i = 1; i < path.size(); ++i) {
        if (Engine::TweenHandle grow = GrowSegment(_unitPathSegmentPrefab, path[i - 1], path[i], PathSegmentSeconds)) {
            co_yield grow;
        }
        Utils::SetLineBetweenTwoPoints(path[i - 1], path[i], [&walked](int x, int y) {
            GridPoint point{x, y};
            if (walked.empty() || !(walked.back() == point)) {
                walked.push_back(point);
            }
        });
    }
    Unit* zombie = pair.ZombieController.Get();
    if (zombie == nullptr || !zombie->_view) {
        co_return;
    }
    for (std::size_t j = 0; j + 1 < walked.size(); ++j) {
        Engine::GameObject* view = zombie->_view.Get();
        if (view == nullptr) {
            co_return;
        }
        Engine::TweenHandle step = Engine::Render::TweenPosition(view->GetTransform(), ShownPosition(walked[j]), moveSpeed);
        step->SetEase(Engine::Ease::Linear);
        co_yield step;
    }
}

void GameLogic::ReportState(nlohmann::ordered_json& dump) const
{
    nlohmann::ordered_json level;
    level["id"] = _curLevelId;
    level["index"] = _gameModelService ? LevelIdxToPlay() : 0;
    level["linesLeft"] = _awailableLinesCount;
    level["linesUsed"] = LinesUsed();
    level["result"] = _result == Result::Won ? "won" : _result == Result::Lost ? "lost" : "playing";
    nlohmann::ordered_json lines = nlohmann::ordered_json::array();
    for (const Engine::Ref<CrossLine>& lineRef : _lines) {
        if (const CrossLine* line = lineRef.Get()) {
            const GridPoint start = line->StartGridPoint;
            const GridPoint end = line->EndGridPoint();
            lines.push_back({{start.x, start.y}, {end.x, end.y}});
        }
    }
    level["lines"] = std::move(lines);
    nlohmann::ordered_json pairs = nlohmann::ordered_json::array();
    if (_unitsPathChecker) {
        for (const PathCheckUnitsPair& pair : _unitsPathChecker->pathsResult) {
            pairs.push_back({{"zombie", {pair.ZombiePoint.x, pair.ZombiePoint.y}},
                             {"human", {pair.HumanPoint.x, pair.HumanPoint.y}},
                             {"hasPath", pair.hasPath()}});
        }
    }
    level["pairs"] = std::move(pairs);
    level["walking"] = WalkingZombies();
    dump["level"] = std::move(level);
}
