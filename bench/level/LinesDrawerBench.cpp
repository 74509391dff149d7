// One move of the finger while a fence line is drawn: the line drawer's whole update (end snapping, the cut
// walk, the markers destroyed and made again, the fence laid) over a level-sized board with a line of 22
// points that passes three other walls. Each update is timed on its own; the median is the figure.

#include "app/services/ServiceComponents.hpp"
#include "app/services/SoundsManager.hpp"
#include "engine/animation/AnimationComponents.hpp"
#include "engine/audio/AudioComponents.hpp"
#include "engine/audio/AudioSystem.hpp"
#include "engine/platform/Haptics.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/RenderComponents.hpp"
#include "engine/runtime/Console.hpp"
#include "engine/runtime/ObjectTemplate.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/ui/UIComponents.hpp"
#include "game/board/GameModelService.hpp"
#include "game/board/RemoteConfigsService.hpp"
#include "game/board/Unit.hpp"
#include "game/board/UnitsPathChecker.hpp"
#include "game/board/Utils.hpp"
#include "game/level/CrossLine.hpp"
#include "game/level/DragListener.hpp"
#include "game/level/LevelComponents.hpp"
#include "game/level/LinesDrawer.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// Swallows the haptic patterns, so no device work enters the timings.
class SilentHaptics : public Engine::Platform::Haptics {
public:
    void Play(Engine::Platform::HapticPattern) override {}
};

// Takes the two end points in grid coordinates: Segment(5, 5, 5, 30) is the vertical wall in
// column 5 from row 5 to row 30.
LevelLineObstacleConfig Segment(int x, int y, int x2, int y2) { return {x, y, x2, y2}; }

// The constructor finds the camera and the drawer by these object names, and the drawer's fields
// refer to their siblings by name too, so a rename has to be made in each place.
const char* SceneTemplate = R"({"name": "Level", "children": [
    {"name": "Camera", "components": [{"type": "Camera", "frameMin": [-0.5, -0.5], "frameMax": [8.75, 13]}]},
    {"name": "Board", "components": [{"type": "DragListener", "_ForcePointerDownDragStart": true}]},
    {"name": "Crossings"},
    {"name": "Drawer", "components": [{"type": "LinesDrawer", "_camera": "Camera", "_dragListener": "Board",
        "_crossingsRoot": "Crossings"}]}]})";

/// A mid-game board: the line runs along row 15 from wall A (column 5) to wall B (column 26), past the tips
/// of three walls beside it, with zombies above and humans below. No window: the update draws nothing itself.
class BenchLevel {
public:
    // Builds everything in order of dependence: systems, component types, services, board, then
    // the scene with the drawer. It ends with a line already started, so the benchmark can begin
    // with a move.
    BenchLevel()
    {
        Engine::Console::SetDefaultOutput(false);
        // The name depends on the process id alone, so only one BenchLevel may exist at a time; a
        // second would share the directory and the first to go would delete it.
        _data = std::filesystem::temp_directory_path() / ("fenceline-bench-level-" + std::to_string(::getpid()));
        std::filesystem::create_directories(_data);
        Engine::RuntimeSettings settings;
        settings.assetRoots = {FENCELINE_ASSETS_DIR, FENCELINE_GENERATED_ASSETS_DIR};
        settings.dataDir = _data;
        settings.seed = 7;
        _runtime = std::make_unique<Engine::Runtime>(settings);
        Engine::Runtime& runtime = *_runtime;
        runtime.AddSystem(std::make_shared<Engine::Audio::AudioSystem>(runtime, Engine::Audio::AudioSettings{.openDevice = false}));
        runtime.AddSystem(std::make_shared<SilentHaptics>());
        // Templates name their components by type string, so the types have to be registered
        // before anything is instantiated.
        auto& registry = runtime.Components();
        Engine::Render::RegisterComponents(registry);
        Engine::UI::RegisterComponents(registry);
        Engine::Animation::RegisterComponents(registry);
        Engine::Audio::RegisterComponents(registry);
        RegisterServiceComponents(registry);
        RegisterLevelComponents(registry);
        registry.Register<Unit>("Unit");

        auto& configs = runtime.CreateObject("RemoteConfigsService")->AddComponent<RemoteConfigsService>();
        configs.Init();
        auto& model = runtime.CreateObject("GameModelService")->AddComponent<GameModelService>();
        model.Init(runtime.Prefs());
        // Comes from a template in the asset roots; without the template or its component the
        // drawer could not be given its sounds, so the bench stops here.
        Engine::ObjectRef soundsObject = runtime.Instantiate("SoundsManager");
        auto* sounds = soundsObject ? soundsObject->GetComponent<SoundsManager>() : nullptr;
        if (sounds == nullptr) {
            throw std::runtime_error("no SoundsManager template");
        }
        sounds->Init(&model);

        LevelConfig level;
        level.Id = "bench";
        // The walls in columns 10 and 20 begin at row 16 and the one in column 15 ends at row 14,
        // so a line along row 15 passes each tip one row away. These are the three markers the
        // benchmark checks for. The last three segments lie clear of the line.
        level.Obstacles = {Segment(5, 5, 5, 30),    Segment(26, 5, 26, 30),  Segment(10, 16, 10, 24),
                           Segment(15, 10, 15, 14), Segment(20, 16, 20, 22), Segment(0, 34, 12, 34),
                           Segment(18, 3, 30, 3),   Segment(29, 20, 33, 24)};
        // Each record gives the zombie flag, then column and row: zombies stand in rows 28 and 30,
        // humans in rows 6 and 8, all well away from the line.
        level.Units = {{true, 9, 28}, {true, 22, 30}, {false, 9, 6}, {false, 22, 8}};
        Engine::ObjectRef unitsRoot = runtime.CreateObject("Units");
        for (const UnitConfig& record : level.Units) {
            Engine::ObjectRef object =
                runtime.Instantiate(record.Zombie ? "skins/Meadow/MeadowZombie" : "skins/Meadow/MeadowHuman", unitsRoot.Get());
            Unit& unit = *object->GetComponentInChildren<Unit>();
            unit.Init(record, record.Zombie ? "MeadowZombie" : "MeadowHuman", record.Zombie, false);
            _units->push_back(Engine::RefTo(unit));
        }
        // Shares both lists with this class. The bush list stays empty on this board.
        _checker = std::make_unique<UnitsPathChecker>(level, _units, _bushes, nullptr);

        Engine::ObjectRef scene = runtime.Instantiate(Engine::ObjectTemplate::Parse(SceneTemplate, "Level"));
        _camera = scene->FindByPath("Camera")->GetComponent<Engine::Render::Camera>();
        drawer = scene->FindByPath("Drawer")->GetComponent<LinesDrawer>();
        // The callbacks hold a bare pointer, so the checker has to outlive the drawer; the
        // destructor's order sees to that.
        UnitsPathChecker* checker = _checker.get();
        drawer->Init(&configs, &model, sounds, "Meadow",
                     [checker](GridPoint p, bool ignore) { return checker->HasBorder(p, ignore); },
                     [checker](GridPoint p) { return checker->HasUnit(p); }, {});
        // A frame of zero length lets the runtime process the new objects without advancing game
        // time.
        runtime.RunFrames(1, 0.0);
        // Calls the drag handler directly, past the input system, at a point on wall A. Should the
        // drawer refuse the start, later moves would time an update without a line, hence the
        // check.
        drawer->DragListenerOnOnStartDragGraphic(ScreenOf({5, 15}));
        if (!drawer->IsDrawProcess()) {
            throw std::runtime_error("the bench line did not start");
        }
    }

    ~BenchLevel()
    {
        // Destroys the scene, and the drawer with it, while the checker is still alive. Left to
        // member order, the checker would go first, as it is declared after the runtime.
        _runtime.reset();
        std::error_code ignored;
        std::filesystem::remove_all(_data, ignored);
    }

    Engine::Render::ScreenPoint ScreenOf(GridPoint p) const
    {
        return _camera->WorldToScreenPoint(Utils::ConvertGridPositionToWorldPosition(p));
    }
    /// The end of the frame, where the markers an update destroyed go away.
    void EndFrame() { _runtime->RunFrames(1, 0.0); }

    // Owned by the scene inside the runtime, and valid only as long as that is.
    LinesDrawer* drawer = nullptr;

private:
    std::filesystem::path _data;
    std::unique_ptr<Engine::Runtime> _runtime;
    Engine::Render::Camera* _camera = nullptr;
    std::shared_ptr<UnitsPathChecker::UnitList> _units = std::make_shared<UnitsPathChecker::UnitList>();
    std::shared_ptr<UnitsPathChecker::UnitInBushList> _bushes = std::make_shared<UnitsPathChecker::UnitInBushList>();
    std::unique_ptr<UnitsPathChecker> _checker;
};

// Feeds finger positions straight to the drawer's move handler and checks at the end that the line
// was still the intended one, so a change in the rules cannot quietly turn this into a measurement
// of other work.
void BM_LinesDrawer_DragMoveUpdate(benchmark::State& state)
{
    BenchLevel level;
    std::vector<double> samples;  // microseconds, one per timed update
    // The finger rocks between two points of wall B, so every update walks the whole line and rebuilds its
    // markers.
    const Engine::Render::ScreenPoint fingers[] = {level.ScreenOf({26, 15}), level.ScreenOf({26, 16})};
    std::size_t i = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        level.drawer->DragListenerOnPointerUnderGraphic(fingers[i % 2]);
        const auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(end - begin).count();
        // Only the handler call counts as iteration time; storing the sample and ending the frame
        // stay outside it.
        state.SetIterationTime(seconds);
        samples.push_back(seconds * 1e6);
        // Destroyed markers stay until a frame ends. Ending one every 32 updates limits the pile
        // to about 32 x 3 = 96 markers, without paying for a frame after each update.
        if (++i % 32 == 0) {
            level.EndFrame();
        }
    }
    // Null when no line is being drawn, so the points counter below tests it again: SkipWithError
    // does not leave the function.
    const CrossLine* line = level.drawer->DrawProcessLine();
    if (line == nullptr || !line->HitWall || level.drawer->CrossingDotsMiddles().size() != 3) {
        state.SkipWithError("the bench line is not the one described (kept on B with three markers)");
    }
    if (!samples.empty()) {
        // Puts only the middle element in its place, which is cheaper than a full sort. For an
        // even count it is the upper of the two middle values: 1, 2, 3, 9 gives 3. A few updates
        // slowed by the system hardly move it.
        std::nth_element(samples.begin(), samples.begin() + static_cast<long>(samples.size() / 2), samples.end());
        state.counters["update_median_us"] = samples[samples.size() / 2];
    }
    state.counters["markers"] = static_cast<double>(level.drawer->CrossingDotsMiddles().size());
    // On row 15, columns 5 to 26 make 26 - 5 + 1 = 22 points.
    state.counters["points"] = line != nullptr ? LineRules::LineLength(line->StartGridPoint, line->EndGridPoint()) : 0;
}
// Without manual time the library would use its own clock and ignore the times set in the loop.
BENCHMARK(BM_LinesDrawer_DragMoveUpdate)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
