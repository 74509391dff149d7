/*
 * Draws levels with the game's own components in a headless runtime and saves them as PNG, either
 * one level or a sheet of the whole play order. Open makes the runtime that the other steps share
 * through _runtime, so it comes first. Build then sets up one level under a single "Level" root
 * and runs a frame, the window's last frame is taken as the picture, and Clear removes the root
 * before another level is built. Configuration and template problems raise LevelToolError, while a
 * failed write raises OutputError.
 */
#include "levels/LevelRenderer.hpp"

#include "engine/animation/AnimationComponents.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/FrameImage.hpp"
#include "engine/render/Window.hpp"
#include "engine/runtime/ObjectTemplate.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/ui/Label.hpp"
#include "engine/ui/Presentation.hpp"
#include "game/board/BoardComponents.hpp"
#include "game/board/StaticObstacle.hpp"
#include "game/board/StaticObstacleSection.hpp"
#include "game/board/Unit.hpp"
#include "game/board/UnitInBush.hpp"
#include "game/board/Utils.hpp"
#include "game/level/CrossLine.hpp"
#include "game/level/LevelComponents.hpp"
#include "levels/LevelData.hpp"

#include <fmt/format.h>

namespace LevelTool {

namespace {

// The board as drawn: grid x from 0 to 33 and corrected rows up to 39 (y 12.7), with room for the units and
// walls that stand above their grid points.
constexpr Engine::Vector2 FrameMin{-0.45f, -0.55f};
// The framed area is 9.15 by 13.9 world units, a ratio of about 0.658, which nearly matches the
// 540 by 820 reference size of the caption canvas. Pictures with another ratio cannot fit this
// area exactly.
constexpr Engine::Vector2 FrameMax{8.7f, 13.35f};

// The label text is empty here because Build fills it in. Build takes the first Label it finds and
// uses it without a null check, so the template must keep one, and a second Label placed before it
// would receive the caption instead.
const char* CaptionTemplate = R"({"name": "Caption", "components": [{"type": "Canvas", "sortingOrder": 50},
    {"type": "CanvasScaler", "referenceResolution": [540, 820], "matchWidthOrHeight": 0.5}],
  "children": [{"name": "Tag", "components": [{"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1],
      "pivot": [0, 1], "anchoredPosition": [8, -8], "sizeDelta": [330, 44]},
      {"type": "Image", "color": "#1b1b1bcc"}],
    "children": [{"name": "Text", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
      "sizeDelta": [-16, 0]}, {"type": "Label", "text": "", "fontSize": 30, "bold": true, "align": "left",
      "color": "#ffffff"}]}]}]})";

// Loading is tried before instantiating so that a bad template and a failed instantiation give
// different messages. An empty name is rejected before the resources are asked. The result is
// never null, so callers use it directly.
Engine::ObjectRef Need(Engine::Runtime& runtime, const std::string& name, Engine::GameObject* parent)
{
    if (name.empty() || !runtime.GetResources().LoadTemplate(name)) {
        throw LevelToolError(fmt::format("template \"{}\" is missing or invalid", name));
    }
    Engine::ObjectRef object = runtime.Instantiate(name, parent);
    if (!object) {
        throw LevelToolError(fmt::format("template \"{}\" cannot be instantiated", name));
    }
    return object;
}

// The type text serves only the error message; the template argument decides what is searched for.
// The returned reference belongs to the object's component and is usable only while that object
// exists.
template <class T>
T& ComponentOf(Engine::ObjectRef& object, const std::string& templateName, const char* type)
{
    T* component = object->GetComponentInChildren<T>();
    if (component == nullptr) {
        throw LevelToolError(fmt::format("template \"{}\" has no {}", templateName, type));
    }
    return *component;
}

void WritePng(const Engine::Render::FrameImage& picture, const std::filesystem::path& out)
{
    std::string error;
    if (!picture.SavePng(out, &error)) {
        throw OutputError(fmt::format("cannot write {}: {}", out.string(), error));
    }
}

} // namespace

LevelRenderer::LevelRenderer(RenderSettings settings) : _settings(std::move(settings)) {}

LevelRenderer::~LevelRenderer() = default;

// Starts afresh on each call: the old runtime is released before the new one is created, so two
// never exist side by side. The component types are registered here, ahead of Build, whose
// templates name them.
void LevelRenderer::Open(int width, int height)
{
    _runtime.reset();
    Engine::RuntimeSettings runtimeSettings;
    runtimeSettings.assetRoots = {_settings.AssetsDir};
    runtimeSettings.seed = _settings.Seed;
    _runtime = std::make_unique<Engine::Runtime>(runtimeSettings);
    Engine::UI::PresentationSettings presentation;
    presentation.headless = true;
    presentation.width = width;
    presentation.height = height;
    // Any standard exception from setting up the presentation becomes a LevelToolError, so the
    // user gets a readable message when no headless renderer can be had.
    try {
        Engine::UI::AddPresentation(*_runtime, presentation);
    } catch (const std::exception& error) {
        throw LevelToolError(fmt::format("no headless renderer: {}", error.what()));
    }
    auto& registry = _runtime->Components();
    Engine::Animation::RegisterComponents(registry);
    RegisterBoardComponents(registry);
    RegisterLevelComponents(registry);
}

// Build parents everything it creates, the camera and caption included, to "Level", so this one
// root is all there is to destroy. Nothing happens to it if it is absent.
void LevelRenderer::Clear()
{
    for (Engine::GameObject* root : {_runtime->FindObject("Level").Get()}) {
        if (root != nullptr) {
            root->Destroy();
        }
    }
    // One frame of zero length lets the runtime process the destruction before the next Build
    // creates a root of the same name, without advancing animations.
    _runtime->RunFrames(1, 0.0);
}

// Needs an open runtime with no earlier level left in it. The chapter, level skin and unit skins
// are resolved before any object is created, so those errors leave the scene empty; a missing bush
// skin or template is found later and leaves a partly built root. An empty caption adds no
// overlay.
void LevelRenderer::Build(const LevelData& data, const LevelConfig& level,
                          const std::vector<LevelLineObstacleConfig>& lines, const std::string& caption)
{
    Engine::Runtime& runtime = *_runtime;
    const ChapterConfig* chapter = data.ChapterOf(level.Id);
    if (chapter == nullptr) {
        throw LevelToolError(fmt::format("level \"{}\" is in no chapter, so it has no skin", level.Id));
    }
    const LevelSkinConfig* skin = data.Skins.FindLevelSkin(chapter->LevelSkinId);
    if (skin == nullptr) {
        throw LevelToolError(fmt::format("level skin \"{}\" is not in LevelsSkins", chapter->LevelSkinId));
    }
    const UnitSkinConfig* zombieSkin = data.Skins.FindUnitSkin(skin->ZombieSkinId);
    const UnitSkinConfig* humanSkin = data.Skins.FindUnitSkin(skin->HumanSkinId);
    if (zombieSkin == nullptr || humanSkin == nullptr) {
        throw LevelToolError(fmt::format("level skin \"{}\" names a unit skin that is not in UnitsSkins", skin->Id));
    }

    Engine::ObjectRef root = runtime.CreateObject("Level");
    Engine::ObjectRef cameraObject = runtime.CreateObject("Camera", root.Get());
    auto& camera = cameraObject->AddComponent<Engine::Render::Camera>();
    camera.FrameWorldRect(FrameMin, FrameMax);
    camera.SetBackground({0.1f, 0.1f, 0.1f, 1});

    Engine::ObjectRef background = runtime.CreateObject("LevelBG", root.Get());
    Need(runtime, skin->BackgroundPrefabName, background.Get());

    // The level scene's roots sit half a cell below and left of the origin, so that board-local positions
    // (cell centres from the board's corner) land on the grid points.
    Engine::ObjectRef walls = runtime.CreateObject("StaticObjects", root.Get());
    // The shift is half a cell: a wall placed at a cell centre of 0.125 lands at 0, on the grid
    // point.
    walls->GetTransform().SetLocalPosition({-0.125f, -0.125f, 0});
    for (const LevelLineObstacleConfig& record : level.Obstacles) {
        Engine::ObjectRef wall = Need(runtime, skin->ObstaclePrefabName, walls.Get());
        ComponentOf<StaticObstacle>(wall, skin->ObstaclePrefabName, "StaticObstacle").Init(record);
    }

    Engine::ObjectRef units = runtime.CreateObject("Units", root.Get());
    // Shared by visible and hidden units, so both get the same skin choice and rotation rule. The
    // returned reference lets the bush code go on working with the unit.
    auto makeUnit = [&](const UnitConfig& record) -> Unit& {
        const UnitSkinConfig& unitSkin = record.Zombie ? *zombieSkin : *humanSkin;
        Engine::ObjectRef object = Need(runtime, unitSkin.VisualName, units.Get());
        Unit& unit = ComponentOf<Unit>(object, unitSkin.VisualName, "Unit");
        unit.Init(record, unitSkin.Id, record.Zombie, !level.DisableUnitRandomRotation);
        return unit;
    };
    for (const UnitConfig& record : level.Units) {
        makeUnit(record);
    }
    if (level.HasHiddenUnits()) {
        const UnitSkinConfig* bushSkin = data.Skins.FindUnitInBushSkin(skin->UnitsInBushsSkinId);
        if (bushSkin == nullptr) {
            throw LevelToolError(fmt::format("level skin \"{}\" names a bush skin that is not in UnitInBushSkins", skin->Id));
        }
        // Following the feature config pointer relies on the HasHiddenUnits check above.
        for (const UnitConfig& record : level.UnitsInBushsFeatureConfig->HiddenUnits) {
            Engine::ObjectRef bush = Need(runtime, bushSkin->VisualName, units.Get());
            Unit& hidden = makeUnit(record);
            // The unit is fully initialised before being hidden, and only then handed to its bush,
            // which receives its address. Both hang under the same parent and are destroyed
            // together.
            hidden.Hide();
            ComponentOf<UnitInBush>(bush, bushSkin->VisualName, "UnitInBush").Init(record, bushSkin->Id, &hidden);
        }
    }

    Engine::ObjectRef crossings = runtime.CreateObject("Crossings", root.Get());
    for (const LevelLineObstacleConfig& line : lines) {
        Engine::ObjectRef fence = Need(runtime, skin->DrawableObstaclePrefabName, crossings.Get());
        // Laid as the line drawer leaves a kept line: start, then end, then the drawing markers hidden.
        CrossLine& crossLine = ComponentOf<CrossLine>(fence, skin->DrawableObstaclePrefabName, "CrossLine");
        // Each end is given twice, as a world position for drawing and as the grid point it came
        // from; the two must describe the same place.
        const Engine::Vector3 start = Utils::ConvertGridPositionToWorldPosition(line.StartX, line.StartY);
        const Engine::Vector3 end = Utils::ConvertGridPositionToWorldPosition(line.EndX, line.EndY);
        crossLine.StartPoint({start.x, start.y});
        crossLine.StartGridPoint = {line.StartX, line.StartY};
        crossLine.EndPoint({end.x, end.y});
        crossLine.EndGridPoint({line.EndX, line.EndY});
        crossLine.HitWall = true;
        crossLine.HideDrawingMarkers();
    }

    if (!caption.empty()) {
        Engine::ObjectRef overlay = runtime.Instantiate(Engine::ObjectTemplate::Parse(CaptionTemplate, "Caption"), root.Get());
        overlay->GetComponentInChildren<Engine::UI::Label>()->SetText(caption);
    }
    // A frame without time: the indicators' first flash has not begun, animations show their first pose.
    runtime.RunFrames(1, 0.0);
}

// Opens a new runtime for each picture, so nothing carries over from an earlier call. Build has
// already run the frame that is read here.
void LevelRenderer::RenderLevel(const LevelData& data, const LevelConfig& level,
                                const std::vector<LevelLineObstacleConfig>& lines, const std::filesystem::path& out)
{
    Open(_settings.Width, _settings.Height);
    Build(data, level, lines, "");
    const std::optional<Engine::Render::FrameImage> frame = _runtime->GetSystem<Engine::Render::Window>()->LastFrame();
    if (!frame) {
        throw LevelToolError("the renderer gave no frame");
    }
    WritePng(*frame, out);
    Clear();
}

void LevelRenderer::RenderSheet(const LevelData& data, const std::filesystem::path& out)
{
    const std::vector<std::string> order = data.PlayOrder();
    if (order.empty()) {
        throw LevelToolError("the chapters list no levels");
    }
    const int columns = _settings.SheetColumns;
    // Rounds up so that a partly filled last row still gets space: 10 levels in 4 columns give (10
    // + 3) / 4 = 3 rows. The column count must be positive.
    const int rows = static_cast<int>((order.size() + columns - 1) / columns);
    const int gap = 6;
    // Each cell brings one gap and a last one closes the edge, so 4 columns of 270 pixels make 4 *
    // 276 + 6 = 1110 pixels.
    Engine::Render::FrameImage sheet(columns * (_settings.SheetCellWidth + gap) + gap,
                                     rows * (_settings.SheetCellHeight + gap) + gap, {30, 30, 30, 255});
    // One runtime of cell size serves the whole sheet, which is why each level must be cleared
    // before the next is built.
    Open(_settings.SheetCellWidth, _settings.SheetCellHeight);
    auto* window = _runtime->GetSystem<Engine::Render::Window>();
    for (std::size_t i = 0; i < order.size(); ++i) {
        const LevelConfig& level = data.Level(order[i]);
        // The caption shows the position in play order counted from 1, then the id.
        Build(data, level, {}, fmt::format("{}  {}", i + 1, level.Id));
        const std::optional<Engine::Render::FrameImage> frame = window->LastFrame();
        if (!frame) {
            throw LevelToolError("the renderer gave no frame");
        }
        // With 4 columns and cells 270 wide, index 5 falls in column 1 of row 1, so its left edge
        // is 6 + 276 = 282.
        const int left = gap + static_cast<int>(i % columns) * (_settings.SheetCellWidth + gap);
        const int top = gap + static_cast<int>(i / columns) * (_settings.SheetCellHeight + gap);
        for (int y = 0; y < frame->Height(); ++y) {
            for (int x = 0; x < frame->Width(); ++x) {
                sheet.Set(left + x, top + y, frame->At(x, y));
            }
        }
        Clear();
    }
    // Written only after the last level is drawn, so an error in any level leaves no new sheet on
    // disk.
    WritePng(sheet, out);
}

} // namespace LevelTool
