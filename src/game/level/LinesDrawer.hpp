#pragma once

#include "engine/audio/AudioSource.hpp"
#include "engine/render/ScreenPoint.hpp"
#include "engine/runtime/Component.hpp"
#include "engine/runtime/Event.hpp"
#include "engine/runtime/GameObject.hpp"
#include "game/board/GridPoint.hpp"
#include "game/board/LineRules.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Engine {
class ObjectTemplate;
}
namespace Engine::Render {
class Camera;
}

class CrossLine;
class DragListener;
class GameModelService;
class RemoteConfigsService;
class SoundsManager;

/// Turns one drag over the board into one fence line: it starts on a wall near the touch, its end follows the
/// finger and is cut at the first wall or unit between start and finger, and it is kept (handed to the line
/// completed handler) only when the finger lifts with the end on another wall and the line covers at least 5
/// grid points. The decisions are the board's line rules; this component adds the objects, sounds and haptics.
///
/// Template fields ("LinesDrawer"): "_camera" (path of the Camera converting screen positions), "_dragListener"
/// (path of the DragListener), "_crossingsRoot" (path of the parent of new lines and markers).
class LinesDrawer : public Engine::Component {
public:
    using ScreenPoint = Engine::Render::ScreenPoint;
    using CheckObstacleHandler = LineRules::CheckObstacleHandler;
    using CheckUnitHandler = LineRules::CheckUnitHandler;
    /// Receives each kept line; the line stays on the board and is the receiver's from then on.
    using LineCompletedHandler = std::function<void(CrossLine& completedLine)>;

    /// A marker shown while drawing where the line passes another wall.
    struct MiddlePointInfo {
        std::vector<GridPoint> GridPos;  // the line's points found next to that wall (a point may repeat)
        GridPoint MiddleGridPos;
        int LineIdx = -1;
        Engine::ObjectRef DotGO;

        /// Recomputes MiddleGridPos and puts DotGO at its place along the drawn line, perspective-corrected.
        void Recalculate(const CrossLine& crossLine);
    };

    void Deserialize(const Engine::TemplateFields& fields) override;
    void OnDestroy() override;

    /// Subscribes to the drag listener, keeps the services and handlers and loads the fence template of the
    /// level skin. Raises std::invalid_argument for a missing service or test handler (the completed handler
    /// may be empty), and std::runtime_error when the scene did not set the camera, listener or root, or the
    /// skin or its fence template does not exist. A second call replaces the first one's subscriptions.
    void Init(RemoteConfigsService* remoteConfigsService, GameModelService* gameModelService,
              SoundsManager* soundsManager, const std::string& levelSkinId, CheckObstacleHandler checkObstacleHandler,
              CheckUnitHandler checkUnitHandler, LineCompletedHandler lineCompletedHandler);

    /// Starts a line at the wall nearest the touch; ignored while disabled or while a line is being drawn.
    void DragListenerOnOnStartDragGraphic(ScreenPoint curPos);
    /// Recomputes the line being drawn from its start, the finger and the board.
    void DragListenerOnPointerUnderGraphic(ScreenPoint curPos);
    /// Keeps or removes the line as the last update left it; `curPos` plays no part.
    void DragListenerOnOnStopDragGraphic(ScreenPoint curPos);
    /// The marker search at one inner point (x, y) of the line being drawn, over the current markers.
    void CheckMiddlePoints(int x, int y, int endLineId);

    bool IsDrawProcess() const { return isDrawProcess; }
    /// The line being drawn, or nullptr.
    CrossLine* DrawProcessLine() const { return _drawProcessLine.Get(); }
    const std::vector<MiddlePointInfo>& CrossingDotsMiddles() const { return _crossingDotsMiddles; }
    int HittedObstacleID() const { return hittedObstacleID; }

private:
    void PlayHaptic();
    /// Brings the shown markers in line with the rules' marker records.
    void ShowMarkers();
    void ClearMarkers();

    Engine::Ref<Engine::Render::Camera> _camera;
    Engine::Ref<DragListener> _dragListener;
    Engine::ObjectRef _crossingsRoot;
    std::shared_ptr<const Engine::ObjectTemplate> _crossingPrefab;
    Engine::Ref<RemoteConfigsService> _remoteConfigsService;
    Engine::Ref<GameModelService> _gameModelService;
    Engine::Ref<SoundsManager> _soundsManager;
    CheckObstacleHandler _checkObstacleHandler;
    CheckUnitHandler _checkUnitHandler;
    LineCompletedHandler _lineCompletedHandler;
    Engine::Subscription _startSubscription;
    Engine::Subscription _stopSubscription;
    Engine::Subscription _moveSubscription;

    bool isDrawProcess = false;
    Engine::Ref<CrossLine> _drawProcessLine;
    Engine::Ref<Engine::Audio::AudioSource> _drawProcessSound;
    int hittedObstacleID = -1;
    int _lastHittedWallId = -1;
    std::vector<MiddlePointInfo> _crossingDotsMiddles;
    // The rules' view of the markers above, one record per marker, in the same order.
    std::vector<LineRules::MiddlePoint> _middlePoints;
};
