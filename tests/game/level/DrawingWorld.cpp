/*
 * Builds a headless runtime around one line drawer and turns grid points into pointer events for
 * it. The constructor works in order of need: systems and component types, services, the scene,
 * the units, and last the drawer's Init, whose callbacks ask the path checker about walls and
 * units and append finished lines to `completed`. Each pointer helper converts its point through
 * the camera, injects one event and runs a frame, so a test can check the outcome right after the
 * call. The counting helpers read the runtime's objects at the time of the call and keep no tally.
 */
#include "DrawingWorld.hpp"

#include "app/services/ServiceComponents.hpp"
#include "app/services/SoundsManager.hpp"
#include "common/TestPaths.hpp"
#include "engine/animation/AnimationComponents.hpp"
#include "engine/audio/AudioComponents.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/runtime/ObjectTemplate.hpp"
#include "engine/ui/Presentation.hpp"
#include "game/board/BoardComponents.hpp"
#include "game/board/GameModelService.hpp"
#include "game/board/RemoteConfigsService.hpp"
#include "game/board/Unit.hpp"
#include "game/board/UnitInBush.hpp"
#include "game/board/Utils.hpp"
#include "game/level/CrossLine.hpp"
#include "game/level/DragListener.hpp"
#include "game/level/LevelComponents.hpp"
#include "game/level/LinesDrawer.hpp"

#include <stdexcept>

namespace LevelTest {

namespace {

// The board's grid points span x 0..8.25 and y 0..9.75 in the world; the frame leaves half a cell around.
std::string SceneTemplate(bool forcePointerDown)
{
    // The raw string is split so that the flag goes in as a bare JSON true or false. The drawer's
    // fields refer to the other children by name, and the constructor looks the same names up, so
    // a renamed child has to change in all three places.
    return std::string(R"({"name": "Level", "children": [
        {"name": "Camera", "components": [{"type": "Camera", "frameMin": [-0.5, -0.5], "frameMax": [8.75, 13]}]},
        {"name": "Board", "components": [{"type": "PointerSurface"},
            {"type": "DragListener", "_ForcePointerDownDragStart": )") +
           (forcePointerDown ? "true" : "false") + R"(}]},
        {"name": "Crossings"},
        {"name": "Drawer", "components": [{"type": "LinesDrawer", "_camera": "Camera", "_dragListener": "Board",
            "_crossingsRoot": "Crossings"}]}]})";
}

// Throws with the path in the message instead of returning null, so a mistake in the scene text
// shows up while the world is built and not as a null access in some test.
template <class T>
T& Need(Engine::GameObject* root, const char* path)
{
    Engine::GameObject* object = root->FindByPath(path);
    T* component = object != nullptr ? object->GetComponent<T>() : nullptr;
    if (component == nullptr) {
        throw std::logic_error(std::string("the scene template has no component at ") + path);
    }
    return *component;
}

} // namespace

// Equal end points give a wall of a single grid point.
LevelLineObstacleConfig Wall(int x, int y, int x2, int y2) { return {x, y, x2, y2}; }

// The config takes the zombie flag first and the position after it, the reverse of the parameters
// here.
UnitConfig UnitAt(int x, int y, bool zombie) { return {zombie, x, y}; }

// The order of the walls matters to callers: the drawer reports obstacle ids that count from 1 in
// this order.
LevelConfig MakeLevel(std::vector<LevelLineObstacleConfig> walls, std::vector<UnitConfig> units)
{
    LevelConfig level;
    level.Id = "fixture";
    level.LineCount = 3;
    level.DisableUnitRandomRotation = true;
    level.Obstacles = std::move(walls);
    level.Units = std::move(units);
    return level;
}

// If a throw below leaves the constructor, the destructor body does not run; the members built so
// far are destroyed in reverse order of declaration.
DrawingWorld::DrawingWorld(const LevelConfig& level, DrawingSettings settings) : _settings(std::move(settings))
{
    Engine::RuntimeSettings runtimeSettings;
    runtimeSettings.assetRoots = {TestCommon::AssetsDir(), TestCommon::GeneratedAssetsDir()};
    runtimeSettings.dataDir = _data.Path();
    runtimeSettings.seed = 7;
    _runtime = std::make_unique<Engine::Runtime>(runtimeSettings);
    Engine::Runtime& runtime = *_runtime;
    // The window size is repeated as plain numbers in the SDL helpers of the drawer tests, so the
    // two must change together.
    _input = &Engine::UI::AddPresentation(runtime, {.headless = true, .width = 540, .height = 960}).input;
    auto audio = std::make_shared<Engine::Audio::AudioSystem>(runtime, Engine::Audio::AudioSettings{.openDevice = false});
    // Only a raw pointer is kept here and for the haptics; both rely on the runtime holding the
    // systems for as long as it lives.
    _audio = audio.get();
    runtime.AddSystem(audio);
    auto haptics = std::make_shared<RecordingHaptics>();
    _haptics = haptics.get();
    runtime.AddSystem(haptics);
    // The types have to be registered before the first Instantiate, which makes components from
    // the type names in a template.
    auto& registry = runtime.Components();
    Engine::Animation::RegisterComponents(registry);
    Engine::Audio::RegisterComponents(registry);
    RegisterServiceComponents(registry);
    RegisterBoardComponents(registry);
    RegisterLevelComponents(registry);

    _configs = &runtime.CreateObject("RemoteConfigsService")->AddComponent<RemoteConfigsService>();
    _configs->Init();
    _model = &runtime.CreateObject("GameModelService")->AddComponent<GameModelService>();
    _model->Init(runtime.Prefs());
    Engine::ObjectRef soundsObject = runtime.Instantiate("SoundsManager");
    _sounds = soundsObject ? soundsObject->GetComponent<SoundsManager>() : nullptr;
    // A template that cannot be instantiated and one without the component both end up here as
    // null.
    if (_sounds == nullptr) {
        throw std::logic_error("the shipped SoundsManager template gives no SoundsManager");
    }
    _sounds->Init(_model);

    Engine::ObjectRef scene = runtime.Instantiate(Engine::ObjectTemplate::Parse(SceneTemplate(_settings.forcePointerDownDragStart), "Level"));
    _camera = &Need<Engine::Render::Camera>(scene.Get(), "Camera");
    _listener = &Need<DragListener>(scene.Get(), "Board");
    _drawer = &Need<LinesDrawer>(scene.Get(), "Drawer");
    _crossings = scene->FindByPath("Crossings");

    Engine::ObjectRef unitsRoot = runtime.CreateObject("Units");
    for (const UnitConfig& record : level.Units) {
        Engine::ObjectRef object =
            runtime.Instantiate(record.Zombie ? "skins/Meadow/MeadowZombie" : "skins/Meadow/MeadowHuman", unitsRoot.Get());
        // The search includes children, so the Unit need not sit on the root object of the skin's
        // template.
        Unit* unit = object ? object->GetComponentInChildren<Unit>() : nullptr;
        if (unit == nullptr) {
            throw std::logic_error("the meadow unit templates give no Unit");
        }
        unit->Init(record, record.Zombie ? "MeadowZombie" : "MeadowHuman", record.Zombie, false);
        _units->push_back(Engine::RefTo(*unit));
    }
    // The checker gets the shared unit list after the loop has filled it, and has to exist before
    // the drawer's Init, because two of the callbacks call into it.
    _checker = std::make_unique<UnitsPathChecker>(level, _units, _bushes, nullptr);
    UnitsPathChecker* checker = _checker.get();
    _drawer->Init(
        _configs, _model, _sounds, _settings.levelSkinId,
        [checker](GridPoint p, bool ignore) { return checker->HasBorder(p, ignore); },
        [checker](GridPoint p) { return checker->HasUnit(p); },
        [this](CrossLine& line) { completed.push_back(Engine::RefTo(line)); });
    Step();
}

// The checker is declared after the runtime and would otherwise be destroyed first, while the
// drawer's callbacks still hold a raw pointer to it. Resetting the runtime here takes the drawer
// down before the checker.
DrawingWorld::~DrawingWorld() { _runtime.reset(); }

Engine::Render::ScreenPoint DrawingWorld::ScreenOf(GridPoint point) const
{
    return _camera->WorldToScreenPoint(Utils::ConvertGridPositionToWorldPosition(point));
}

void DrawingWorld::Step(int frames) { _runtime->RunFrames(frames, 0.0); }

void DrawingWorld::Down(GridPoint point, int pointer)
{
    _input->InjectPointerDown(ScreenOf(point), pointer);
    Step();
}

void DrawingWorld::Move(GridPoint point, int pointer)
{
    _input->InjectPointerMove(ScreenOf(point), pointer);
    Step();
}

void DrawingWorld::Up(GridPoint point, int pointer)
{
    _input->InjectPointerUp(ScreenOf(point), pointer);
    Step();
}

// A path of one point gives a press and a release in the same place. The last point of a longer
// path gets both a move and the release.
void DrawingWorld::Drag(const std::vector<GridPoint>& path, int pointer)
{
    if (path.empty()) {
        return;
    }
    Down(path.front(), pointer);
    for (std::size_t i = 1; i < path.size(); ++i) {
        Move(path[i], pointer);
    }
    Up(path.back(), pointer);
}

int DrawingWorld::DrawSounds() const
{
    int count = 0;
    for (Engine::Audio::AudioSource* source : _runtime->FindObjectsOfType<Engine::Audio::AudioSource>(true)) {
        // Matching by name keeps other audio sources out, so this number can differ from Voices(),
        // which counts whatever is playing.
        count += source->GetGameObject().Name() == "Game_Fence_DrawProcess" ? 1 : 0;
    }
    return count;
}

std::vector<CrossLine*> DrawingWorld::Lines() const
{
    std::vector<CrossLine*> lines;
    for (CrossLine* line : _runtime->FindObjectsOfType<CrossLine>(true)) {
        lines.push_back(line);
    }
    return lines;
}

int DrawingWorld::CountUnderCrossings(const std::string& name) const
{
    int count = 0;
    for (const auto& child : _crossings->Children()) {
        // A destroyed object can stay among the children for a while, so those already asked to go
        // are skipped; otherwise markers replaced during a move could be counted twice. Only
        // direct children are looked at.
        count += !child->IsDestroyRequested() && child->Name() == name ? 1 : 0;
    }
    return count;
}

} // namespace LevelTest
