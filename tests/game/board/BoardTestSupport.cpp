/*
 * Builds a small engine world for board tests: the constructor writes JSON templates into a
 * temporary asset folder, starts a runtime over that folder and registers the component types the
 * templates name. The Make functions instantiate those templates, initialise the result and append
 * it to the shared list of units or bushes, which a test can hand to a UnitsPathChecker. The
 * "type" strings in the JSON have to match the names given to Register. Wall stands apart and just
 * fills an obstacle config from two end points.
 */
#include "game/board/BoardTestSupport.hpp"

#include "engine/animation/AnimationComponents.hpp"
#include "engine/render/RenderComponents.hpp"
#include "engine/runtime/Console.hpp"
#include "game/board/PathGridDebug.hpp"
#include "game/board/StaticObstacle.hpp"
#include "game/board/StaticObstacleSection.hpp"
#include "game/board/Unit.hpp"
#include "game/board/UnitInBush.hpp"

#include <fstream>

namespace BoardTestSupport {

BoardWorld::BoardWorld()
{
    // The runtime gets its own temporary asset and data folders, so two worlds share no files, and
    // a fixed seed, so that draws made from it repeat from run to run.
    Engine::RuntimeSettings settings;
    settings.assetRoots = {_assets.Path()};
    settings.dataDir = _data.Path();
    settings.seed = 42;
    // Happy and Sad each hold a FakePicture, whose history lets a test read back the opacities set
    // on it in order.
    WriteTemplate("Unit", R"({"name": "Unit", "components": [{"type": "Unit", "_view": "View", "_happy": "View/Happy",
        "_sad": "View/Sad", "_animation": "View/Body", "_easeIndicator": "Linear", "_winAnimation": "win"}],
        "children": [{"name": "View", "children": [
            {"name": "Body", "components": [{"type": "SpriteRenderer", "picture": "body"},
                {"type": "Animator", "default": "idle", "animations": [
                    {"name": "idle", "duration": 2, "loop": true}, {"name": "win", "duration": 1}]}],
             "children": [{"name": "Arm", "components": [{"type": "SpriteRenderer", "picture": "arm"}]}]},
            {"name": "Happy", "components": [{"type": "FakePicture"}]},
            {"name": "Sad", "components": [{"type": "FakePicture"}]}]}]})");
    // Open starts inactive, and its animation of length 1 raises show at 0.4 and dust at 0.7, so a
    // test can step to a time before, between or after the two events.
    WriteTemplate("Bush", R"({"name": "Bush", "components": [{"type": "UnitInBush", "_visual": "Visual",
        "_discoverAnimation": "Open"}],
        "children": [{"name": "Visual", "position": [0, 0.5, 0]},
                     {"name": "Open", "active": false, "components": [{"type": "Animator", "default": "open",
                         "animations": [{"name": "open", "duration": 1, "events": [
                             {"time": 0.4, "name": "show"}, {"time": 0.7, "name": "dust"}]}]}]}]})");
    WriteTemplate("WallSection", R"({"name": "Section", "components": [{"type": "StaticObstacleSection",
        "_beginElement3d": "Begin", "_middleElement3d": "Middle", "_endElement3d": "End"}],
        "children": [{"name": "Begin"}, {"name": "Middle"}, {"name": "End"}]})");
    WriteTemplate("Wall", R"({"name": "Wall", "components": [{"type": "StaticObstacle",
        "_obstacleSection": "Section", "_sectionTemplate": "WallSection", "_sectionLength": 1}],
        "children": [{"template": "WallSection", "name": "Section"}]})");
    WriteTemplate("Cell", R"({"name": "Cell", "components": [{"type": "SpriteRenderer", "picture": "dot"}]})");
    WriteTemplate("GridDebug", R"({"name": "GridDebug", "components": [{"type": "PathGridDebug",
        "_cellPrefab": "Cell", "_spriteSize": [0.2, 0.2, 1], "_gridRoot": "Root"}],
        "children": [{"name": "Root"}]})");
    _runtime = std::make_unique<Engine::Runtime>(settings);
    auto& registry = _runtime->Components();
    registry.Register<Unit>("Unit");
    registry.Register<UnitInBush>("UnitInBush");
    registry.Register<StaticObstacle>("StaticObstacle");
    registry.Register<StaticObstacleSection>("StaticObstacleSection");
    registry.Register<PathGridDebug>("PathGridDebug");
    registry.Register<FakePicture>("FakePicture");
    Engine::Render::RegisterComponents(registry);
    Engine::Animation::RegisterComponents(registry);
}

void BoardWorld::WriteTemplate(const std::string& name, const std::string& json)
{
    // The stream is a temporary, destroyed at the end of the statement, which flushes and closes
    // the file before the caller goes on. Writing the same name again replaces the earlier
    // template.
    std::ofstream(_assets.Path() / (name + ".template.json")) << json;
}

Unit& BoardWorld::MakeUnit(int x, int y, bool zombie)
{
    Engine::ObjectRef object = _runtime->Instantiate("Unit");
    Unit& unit = *object->GetComponent<Unit>();
    UnitConfig config;
    config.Zombie = zombie;
    config.X = x;
    config.Y = y;
    unit.Init(config, zombie ? "zombie" : "human", zombie, false);
    units->push_back(Engine::RefTo(unit));
    return unit;
}

UnitInBush& BoardWorld::MakeBush(int x, int y, bool hiddenZombie)
{
    UnitConfig config;
    config.Zombie = hiddenZombie;
    config.X = x;
    config.Y = y;
    // The hidden unit is not added to units; the bush is handed a pointer to it instead. Unit and
    // bush share one config, so both are initialised at the same point.
    Unit& hidden = *_runtime->Instantiate("Unit")->GetComponent<Unit>();
    hidden.Init(config, "hidden", hiddenZombie, false);
    hidden.Hide();
    UnitInBush& bush = *_runtime->Instantiate("Bush")->GetComponent<UnitInBush>();
    bush.Init(config, "bush", &hidden);
    bushes->push_back(Engine::RefTo(bush));
    return bush;
}

LevelLineObstacleConfig Wall(int x, int y, int x2, int y2)
{
    LevelLineObstacleConfig wall;
    wall.StartX = x;
    wall.StartY = y;
    wall.EndX = x2;
    wall.EndY = y2;
    return wall;
}

} // namespace BoardTestSupport
