#pragma once

#include "common/ConsoleCapture.hpp"
#include "common/TempDir.hpp"
#include "engine/audio/AudioSystem.hpp"
#include "engine/platform/Haptics.hpp"
#include "engine/render/Camera.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/ui/InputSystem.hpp"
#include "game/board/LevelsConfigs.hpp"
#include "game/board/UnitsPathChecker.hpp"
#include "game/level/CrossLine.hpp"

#include <memory>
#include <string>
#include <vector>

class DragListener;
class GameModelService;
class LinesDrawer;
class RemoteConfigsService;
class SoundsManager;

namespace LevelTest {

/// Haptics that remember the patterns played.
class RecordingHaptics : public Engine::Platform::Haptics {
public:
    void Play(Engine::Platform::HapticPattern pattern) override { played.push_back(pattern); }
    std::vector<Engine::Platform::HapticPattern> played;
};

struct DrawingSettings {
    bool forcePointerDownDragStart = true;
    std::string levelSkinId = "Meadow";
};

/// A level board without the level controller: a headless presentation, a camera framing the board, the
/// shipped configuration, progress store and sounds (on a silent audio system), recording haptics, the level's
/// units from the meadow skin, a real path checker, and a line drawer over a drag listener on the board
/// surface, all made from one scene template. Kept lines are collected in `completed`.
///
/// Frames run with no time passing, so that no sound ends by itself: the audio system's playing count changes
/// only by what the drawer starts and stops.
class DrawingWorld {
public:
    explicit DrawingWorld(const LevelConfig& level, DrawingSettings settings = {});
    ~DrawingWorld();

    Engine::Runtime& Runtime() { return *_runtime; }
    Engine::UI::InputSystem& Input() { return *_input; }
    LinesDrawer& Drawer() { return *_drawer; }
    DragListener& Listener() { return *_listener; }
    Engine::Render::Camera& Camera() { return *_camera; }
    GameModelService& Model() { return *_model; }
    RemoteConfigsService& Configs() { return *_configs; }
    SoundsManager& Sounds() { return *_sounds; }
    UnitsPathChecker& Checker() { return *_checker; }
    RecordingHaptics& Haptics() { return *_haptics; }
    TestCommon::ConsoleCapture& Console() { return _console; }
    Engine::GameObject& Crossings() { return *_crossings; }

    /// Screen position (pixels, y up) of a grid point through the camera.
    Engine::Render::ScreenPoint ScreenOf(GridPoint point) const;
    /// Runs frames without time passing.
    void Step(int frames = 1);

    // One pointer event through the input system, then a frame.
    void Down(GridPoint point, int pointer = Engine::UI::InputSystem::kMousePointer);
    void Move(GridPoint point, int pointer = Engine::UI::InputSystem::kMousePointer);
    void Up(GridPoint point, int pointer = Engine::UI::InputSystem::kMousePointer);
    /// Down at the first point, a move (and a frame) to each further point, up at the last one.
    void Drag(const std::vector<GridPoint>& path, int pointer = Engine::UI::InputSystem::kMousePointer);

    /// Sounds playing on the audio system (effects and loops).
    std::size_t Voices() const { return _audio->PlayingCount(); }
    /// Live objects of the looping drawing sound.
    int DrawSounds() const;
    /// Fence lines alive on the board (being drawn or kept).
    std::vector<CrossLine*> Lines() const;
    /// Live objects with this name under the crossings root (markers are named after their templates).
    int CountUnderCrossings(const std::string& name) const;

    std::vector<Engine::Ref<CrossLine>> completed;

private:
    DrawingSettings _settings;
    TestCommon::ConsoleCapture _console;
    TestCommon::TempDir _data{"fenceline-level-data"};
    std::unique_ptr<Engine::Runtime> _runtime;
    Engine::UI::InputSystem* _input = nullptr;
    Engine::Audio::AudioSystem* _audio = nullptr;
    RecordingHaptics* _haptics = nullptr;
    RemoteConfigsService* _configs = nullptr;
    GameModelService* _model = nullptr;
    SoundsManager* _sounds = nullptr;
    Engine::Render::Camera* _camera = nullptr;
    DragListener* _listener = nullptr;
    LinesDrawer* _drawer = nullptr;
    Engine::GameObject* _crossings = nullptr;
    std::shared_ptr<UnitsPathChecker::UnitList> _units = std::make_shared<UnitsPathChecker::UnitList>();
    std::shared_ptr<UnitsPathChecker::UnitInBushList> _bushes = std::make_shared<UnitsPathChecker::UnitInBushList>();
    std::unique_ptr<UnitsPathChecker> _checker;
};

LevelLineObstacleConfig Wall(int x, int y, int x2, int y2);
UnitConfig UnitAt(int x, int y, bool zombie);
/// A level of walls and units (no bushes).
LevelConfig MakeLevel(std::vector<LevelLineObstacleConfig> walls, std::vector<UnitConfig> units = {});

} // namespace LevelTest
