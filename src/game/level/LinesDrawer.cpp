/*
 * Carries a fence line through a drag: the start callback snaps to a wall and instantiates the
 * template, each move recomputes the line, and the stop hands it over or destroys it. Init must
 * come first, as it subscribes these callbacks and stores the handlers and the template.
 * `isDrawProcess` and `_drawProcessLine` hold the state between callbacks. LineRules decides where
 * the line ends; `_middlePoints` holds its marker records and `_crossingDotsMiddles` the matching
 * scene objects, both rebuilt on each move.
 */
#include "game/level/LinesDrawer.hpp"

#include "app/services/SoundsManager.hpp"
#include "engine/platform/Haptics.hpp"
#include "engine/render/Camera.hpp"
#include "engine/runtime/Console.hpp"
#include "engine/runtime/ObjectTemplate.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/runtime/TemplateFields.hpp"
#include "game/board/GameModelService.hpp"
#include "game/board/RemoteConfigsService.hpp"
#include "game/board/Utils.hpp"
#include "game/level/CrossLine.hpp"
#include "game/level/DragListener.hpp"

#include <fmt/format.h>

#include <stdexcept>

namespace {

Engine::Vector2 Planar(Engine::Vector3 p) { return {p.x, p.y}; }

void SetActive(const Engine::ObjectRef& object, bool active)
{
    if (Engine::GameObject* o = object.Get()) {
        o->SetActive(active);
    }
}

} // namespace

void LinesDrawer::MiddlePointInfo::Recalculate(const CrossLine& crossLine)
{
    MiddleGridPos = LineRules::MeanGridPoint(GridPos);
    const float t = LineRules::MiddlePointFraction(crossLine.StartGridPoint, crossLine.EndGridPoint(), MiddleGridPos);
    const Engine::Vector2 start = crossLine.StartPoint();
    // Interpolates between the uncorrected world ends and corrects the perspective only
    // afterwards: start (0, 0), end (4, 2) and t = 0.25 give (1, 0.5) before the correction.
    const Engine::Vector2 p = start + (crossLine.EndPoint() - start) * t;
    if (Engine::GameObject* dot = DotGO.Get()) {
        dot->GetTransform().SetPosition(Utils::CorrectPerspectiveForObjectWorldPosition({p.x, p.y, 0}));
    }
}

void LinesDrawer::Deserialize(const Engine::TemplateFields& fields)
{
    _camera = fields.ComponentAt<Engine::Render::Camera>("_camera");
    _dragListener = fields.ComponentAt<DragListener>("_dragListener");
    _crossingsRoot = fields.Object("_crossingsRoot");
}

// All checks and the template load come before the first member is changed, so a call that throws
// leaves the subscriptions and handlers of an earlier Init in place.
void LinesDrawer::Init(RemoteConfigsService* remoteConfigsService, GameModelService* gameModelService,
                       SoundsManager* soundsManager, const std::string& levelSkinId,
                       CheckObstacleHandler checkObstacleHandler, CheckUnitHandler checkUnitHandler,
                       LineCompletedHandler lineCompletedHandler)
{
    if (remoteConfigsService == nullptr) {
        throw std::invalid_argument("LinesDrawer.Init needs the configuration (remoteConfigsService)");
    }
    if (gameModelService == nullptr) {
        throw std::invalid_argument("LinesDrawer.Init needs the progress store (gameModelService)");
    }
    if (soundsManager == nullptr) {
        throw std::invalid_argument("LinesDrawer.Init needs the sounds (soundsManager)");
    }
    if (!checkObstacleHandler) {
        throw std::invalid_argument("LinesDrawer.Init needs the wall test (checkObstacleHandler)");
    }
    if (!checkUnitHandler) {
        throw std::invalid_argument("LinesDrawer.Init needs the unit test (checkUnitHandler)");
    }
    // Names the first unset reference in this order, so a scene with a missing one fails at setup
    // and not as a drag that does nothing.
    for (auto [set, field] : {std::pair{bool(_camera), "_camera"}, std::pair{bool(_dragListener), "_dragListener"},
                              std::pair{bool(_crossingsRoot), "_crossingsRoot"}}) {
        if (!set) {
            throw std::runtime_error(fmt::format("LinesDrawer on \"{}\": the scene sets no \"{}\"",
                                                 GetGameObject().Name(), field));
        }
    }
    const LevelSkinConfig* skin = remoteConfigsService->LevelsSkinConfig().FindLevelSkin(levelSkinId);
    if (skin == nullptr) {
        throw std::runtime_error(fmt::format("LinesDrawer: the level skin \"{}\" is not in LevelsSkins", levelSkinId));
    }
    auto prefab = GetRuntime().GetResources().LoadTemplate(skin->DrawableObstaclePrefabName);
    if (!prefab) {
        throw std::runtime_error(fmt::format("LinesDrawer: the fence template \"{}\" of level skin \"{}\" is missing",
                                             skin->DrawableObstaclePrefabName, levelSkinId));
    }

    DragListener& listener = *_dragListener;
    _startSubscription = listener.OnStartDragGraphic.Subscribe([this](ScreenPoint p) { DragListenerOnOnStartDragGraphic(p); });
    _stopSubscription = listener.OnStopDragGraphic.Subscribe([this](ScreenPoint p) { DragListenerOnOnStopDragGraphic(p); });
    _moveSubscription = listener.OnPointerUnderGraphic.Subscribe([this](ScreenPoint p) { DragListenerOnPointerUnderGraphic(p); });
    _remoteConfigsService = Engine::RefTo(*remoteConfigsService);
    _gameModelService = Engine::RefTo(*gameModelService);
    _soundsManager = Engine::RefTo(*soundsManager);
    _checkObstacleHandler = std::move(checkObstacleHandler);
    _checkUnitHandler = std::move(checkUnitHandler);
    _lineCompletedHandler = std::move(lineCompletedHandler);
    _crossingPrefab = std::move(prefab);
}

void LinesDrawer::PlayHaptic()
{
    const GameModelService* model = _gameModelService.Get();
    // The setting is read at each call, so a change takes effect at the next haptic, even in the
    // middle of a line.
    if (model != nullptr && model->Vibro()) {
        Engine::Platform::PlayHaptic(GetRuntime(), Engine::Platform::HapticPattern::MediumImpact);
    }
}

void LinesDrawer::DragListenerOnOnStartDragGraphic(ScreenPoint curPos)
{
    // A second finger (or button) while a line is drawn would take the drawer from the first line and its
    // sound; the first line goes on and is judged at its own end.
    if (!Enabled() || isDrawProcess || !_crossingPrefab) {
        return;
    }
    Engine::Render::Camera* camera = _camera.Get();
    if (camera == nullptr) {
        return;
    }
    const GridPoint touch = Utils::ConvertWorldPositionToGridPosition(camera->ScreenToWorldPoint(curPos));
    const std::optional<LineRules::LineStart> start = LineRules::SnapStart(touch, _checkObstacleHandler);
    if (!start) {
        return;
    }
    const GridPoint g = start->Point;

    // Instantiated only once a start has been found, so a touch that snaps to nothing leaves no
    // object behind.
    Engine::ObjectRef object = GetRuntime().Instantiate(*_crossingPrefab, _crossingsRoot.Get());
    CrossLine* line = object ? object->GetComponentInChildren<CrossLine>() : nullptr;
    if (line == nullptr) {
        Engine::Console::LogError(fmt::format("LinesDrawer: the fence template \"{}\" has no CrossLine; no line starts",
                                              _crossingPrefab->Name()));
        // The instance is already in the scene, so it has to be removed again before giving up.
        if (object) {
            object->Destroy();
        }
        return;
    }

    Engine::Console::Log(fmt::format("Hit position x:{} y:{}", g.x, g.y));
    Engine::Console::Log(fmt::format("Hit screen position x:{} y:{}", curPos.x, curPos.y));
    PlayHaptic();
    if (SoundsManager* sounds = _soundsManager.Get()) {
        sounds->PlaySoundEvent(SoundType::Game_Fence_Start);
        // The source is kept because the loop is ended by destroying the object that carries it,
        // at the stop or in OnDestroy.
        _drawProcessSound = sounds->PlaySoundEventWithLoop(SoundType::Game_Fence_DrawProcess);
    }
    // Kept for the whole drag, since each update passes the start wall's id to the rules.
    hittedObstacleID = start->Wall.LineId;

    line->StartPoint(Planar(Utils::ConvertGridPositionToWorldPosition(g)));
    line->StartGridPoint = g;
    _drawProcessLine = Engine::RefTo(*line);
    // HitWall is still false on a new line, so lifting the pointer before any move discards it.
    isDrawProcess = true;
    SetActive(line->StartDotGO, true);
    SetActive(line->EndDotGO, true);
    SetActive(line->EndHitUnitDotGO, false);
}

void LinesDrawer::DragListenerOnPointerUnderGraphic(ScreenPoint curPos)
{
    if (!isDrawProcess) {
        return;
    }
    // Markers are built afresh on each move, because a new finger position can take the line past
    // other walls.
    ClearMarkers();
    CrossLine* line = _drawProcessLine.Get();
    Engine::Render::Camera* camera = _camera.Get();
    if (line == nullptr || camera == nullptr) {
        return;
    }
    const Engine::Vector3 w = camera->ScreenToWorldPoint(curPos);
    const GridPoint finger = Utils::ConvertWorldPositionToGridPosition(w);
    const GridPoint s = line->StartGridPoint;
    // The end passed in is still the one from the previous move, or (0, 0) on the first; the new
    // end is stored only after this call.
    LineRules::LineUpdate update =
        LineRules::Update(finger, s, line->EndGridPoint(), hittedObstacleID, _checkObstacleHandler, _checkUnitHandler);
    const LineRules::Cut& cut = update.LineCut;

    line->EndGridPoint(cut.HitWallPosition);
    const Engine::Vector2 startPoint = line->StartPoint();
    if (update.EndBlocked) {
        // The cut end lies in the finger's direction at the obstacle's distance, so the fence does not turn
        // away from the finger to reach the obstacle's grid point.
        const Engine::Vector2 toFinger = Planar(w) - startPoint;
        // A finger exactly on the start has no direction; the zero vector then puts the end on the
        // start and avoids a division by zero.
        const float fingerDistance = toFinger.Length();
        const Engine::Vector2 direction = fingerDistance > 0 ? toFinger * (1 / fingerDistance) : Engine::Vector2{};
        // Only the length comes from the obstacle's grid point. With the start at (0, 0), the
        // finger at (6, 8) and the obstacle 5 away, the direction is (0.6, 0.8) and the visible
        // end (3, 4).
        const float d = (Planar(Utils::ConvertGridPositionToWorldPosition(cut.HitWallPosition)) - startPoint).Length();
        line->EndPoint(startPoint + direction * d);
    } else {
        line->EndPoint(Planar(w));
    }
    // Overwritten on each move, so the last move before the stop decides whether the line is kept.
    line->HitWall = cut.HitWall;

    // Must follow the updates of both ends, because Recalculate reads the line's grid points and
    // world points to place each dot. Moving the records out leaves `cut` valid, as it refers to
    // another member of `update`.
    _middlePoints = std::move(update.MiddlePoints);
    ShowMarkers();

    if (line->HitWall) {
        // Gives one haptic per wall reached, not one per move: ends on walls 3, 3, 4 give two.
        // Leaving a wall resets the id, so coming back to the same wall gives another.
        if (cut.EndLineId != _lastHittedWallId) {
            _lastHittedWallId = cut.EndLineId;
            PlayHaptic();
        }
    } else {
        _lastHittedWallId = -1;
    }
    // One flag drives both calls, so the two end markers swap and are not shown together.
    SetActive(line->EndDotGO, !cut.HitUnit);
    SetActive(line->EndHitUnitDotGO, cut.HitUnit);
}

void LinesDrawer::CheckMiddlePoints(int x, int y, int endLineId)
{
    const CrossLine* line = _drawProcessLine.Get();
    if (!isDrawProcess || line == nullptr) {
        return;
    }
    // The rules edit `_middlePoints` in place, adding to what the last move found; ShowMarkers
    // then carries the result over to the dots.
    LineRules::CheckMiddlePoints({x, y}, line->StartGridPoint, line->EndGridPoint(), hittedObstacleID, endLineId,
                                 _checkObstacleHandler, _middlePoints);
    ShowMarkers();
}

void LinesDrawer::ShowMarkers()
{
    const CrossLine* line = _drawProcessLine.Get();
    if (line == nullptr) {
        return;
    }
    // Markers only ever gain points or follow one another, so the records extend the shown list.
    for (std::size_t i = 0; i < _middlePoints.size(); ++i) {
        // `i` cannot pass the list's size, because each missing entry is added before the loop
        // goes on. With 2 dots and 3 records, only the pass for i = 2 instantiates one.
        if (i == _crossingDotsMiddles.size()) {
            MiddlePointInfo info;
            info.DotGO = GetRuntime().Instantiate(line->MiddlePointGO, _crossingsRoot.Get());
            SetActive(info.DotGO, true);
            _crossingDotsMiddles.push_back(std::move(info));
        }
        // Taken after the push_back, which may reallocate the vector and would leave an earlier
        // reference dangling.
        MiddlePointInfo& info = _crossingDotsMiddles[i];
        info.GridPos = _middlePoints[i].GridPos;
        info.LineIdx = _middlePoints[i].LineIdx;
        info.Recalculate(*line);
    }
}

void LinesDrawer::ClearMarkers()
{
    for (MiddlePointInfo& info : _crossingDotsMiddles) {
        if (Engine::GameObject* dot = info.DotGO.Get()) {
            dot->Destroy();
        }
    }
    // Both lists are emptied together to keep their indices matched; a record left behind would
    // get a new dot at the next ShowMarkers.
    _crossingDotsMiddles.clear();
    _middlePoints.clear();
}

void LinesDrawer::DragListenerOnOnStopDragGraphic(ScreenPoint curPos)
{
    (void)curPos;
    if (!isDrawProcess) {
        return;
    }
    // The drawing state is reset before the completed handler runs, so the handler finds no line
    // in progress; the local `line` serves the rest of this call.
    isDrawProcess = false;
    _lastHittedWallId = -1;
    CrossLine* line = _drawProcessLine.Get();
    _drawProcessLine = {};
    // `line` is null when its object was destroyed during the drag; the markers and the sound are
    // still cleaned up below.
    const bool kept = line != nullptr && line->HitWall;
    if (kept) {
        for (const MiddlePointInfo& info : _crossingDotsMiddles) {
            Engine::GameObject* dot = info.DotGO.Get();
            if (dot == nullptr) {
                continue;
            }
            // The final dots are children of the line and so share its lifetime, unlike the
            // drawing dots under the crossings root. This loop must run before ClearMarkers, which
            // destroys the dots whose positions it copies.
            Engine::ObjectRef finalDot = GetRuntime().Instantiate(line->MiddlePointFinalGO, &line->GetGameObject());
            if (finalDot) {
                finalDot->SetActive(true);
                finalDot->GetTransform().SetPosition(dot->GetTransform().Position());
            }
        }
    }
    ClearMarkers();
    if (Engine::Audio::AudioSource* sound = _drawProcessSound.Get()) {
        sound->GetGameObject().Destroy();
    }
    _drawProcessSound = {};
    if (line == nullptr) {
        return;
    }
    line->HideDrawingMarkers();
    if (!kept) {
        line->GetGameObject().Destroy();
        return;
    }
    if (SoundsManager* sounds = _soundsManager.Get()) {
        sounds->PlaySoundEvent(SoundType::Game_Fence_Finish);
    }
    if (_lineCompletedHandler) {
        _lineCompletedHandler(*line);
    }
}

void LinesDrawer::OnDestroy()
{
    // A drawer gone mid-line (its scene unloading) must not leave the drawing sound looping or half a line.
    ClearMarkers();
    if (Engine::Audio::AudioSource* sound = _drawProcessSound.Get()) {
        sound->GetGameObject().Destroy();
    }
    // Removes only a line still being drawn; a kept one was released from `_drawProcessLine` at
    // its stop and belongs to its receiver.
    if (CrossLine* line = _drawProcessLine.Get(); line != nullptr && isDrawProcess) {
        line->GetGameObject().Destroy();
    }
    _drawProcessSound = {};
    _drawProcessLine = {};
    isDrawProcess = false;
}
