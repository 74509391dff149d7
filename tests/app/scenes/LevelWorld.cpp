/*
 * Builds a temporary game world for level-scene tests and drives it like a player. Fixture levels
 * become config files under the root that AppWorld passes to a callback, mixed with the shipped
 * skins and chapter data. The constructor then stores the level indices in the preferences and
 * loads the scene, in that order. After that, input is injected into the input system and takes
 * effect as frames are run, so the input helpers advance the frames themselves.
 */
#include "LevelWorld.hpp"

#include "app/UiElements.hpp"
#include "app/scenes/GameLogic.hpp"
#include "app/screens/SafeScreenHelper.hpp"
#include "common/TestPaths.hpp"
#include "engine/render/Camera.hpp"
#include "engine/runtime/Preferences.hpp"
#include "engine/ui/InputSystem.hpp"
#include "game/board/Utils.hpp"

#include <cmath>
#include <fstream>
#include <stdexcept>

namespace AppTest {

namespace {

void Write(const std::filesystem::path& path, const std::string& text)
{
    // An ofstream creates the file but not its folders, so the config directory has to exist
    // first.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

std::string ReadShipped(const char* name)
{
    // A file that can't be opened reads as an empty string; for the chapter list, json::parse then
    // throws.
    std::ifstream in(TestCommon::AssetsDir() / "config" / name);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteConfigs(const std::filesystem::path& root, const LevelSet& set)
{
    nlohmann::json levels = {{"Levels", set.levels}};
    Write(root / "config" / "LevelsConfigs.json", levels.dump());
    Write(root / "config" / "LevelsSkinConfig.json", ReadShipped("LevelsSkinConfig.json"));
    const nlohmann::json shipped = nlohmann::json::parse(ReadShipped("ChaptersListConfig.json"));
    std::vector<int> sizes = set.chapterSizes;
    if (sizes.empty()) {
        sizes.push_back(static_cast<int>(set.levels.size()));
    }
    nlohmann::json chapters = nlohmann::json::array();
    // Runs on across chapters, so sizes {2, 3} give levels 0-1 to the first and 2-4 to the second.
    // Sizes adding up to more than the levels make at() throw; with a smaller sum, the remaining
    // levels are written but belong to no chapter.
    std::size_t next = 0;
    for (std::size_t c = 0; c < sizes.size(); ++c) {
        // A copy of a shipped chapter, wrapping round when the fixture has more; only its id and
        // level list are replaced, the other fields stay as shipped.
        nlohmann::json chapter = shipped["ChapterConfigs"][c % shipped["ChapterConfigs"].size()];
        chapter["ChapterId"] = "chapter" + std::to_string(c + 1);
        chapter["LevelsIds"] = nlohmann::json::array();
        for (int i = 0; i < sizes[c]; ++i) {
            chapter["LevelsIds"].push_back(set.levels.at(next++)["Id"]);
        }
        chapters.push_back(chapter);
    }
    nlohmann::json list = {{"IntroTutorialLevelId", set.introTutorialLevelId},
                           {"BushTutorialLevelId", set.bushTutorialLevelId},
                           {"ChapterConfigs", chapters}};
    Write(root / "config" / "ChaptersListConfig.json", list.dump());
}

} // namespace

nlohmann::json Level(const std::string& id, int lines, const std::vector<std::array<int, 3>>& units,
                     const std::vector<std::array<int, 4>>& walls, const std::vector<std::array<int, 4>>& solution)
{
    auto segments = [](const std::vector<std::array<int, 4>>& list) {
        // Starts as an array so that an empty list is written as [] and not null.
        nlohmann::json out = nlohmann::json::array();
        for (const auto& s : list) {
            out.push_back({{"StartX", s[0]}, {"StartY", s[1]}, {"EndX", s[2]}, {"EndY", s[3]}});
        }
        return out;
    };
    nlohmann::json unitList = nlohmann::json::array();
    for (const auto& u : units) {
        unitList.push_back({{"X", u[0]}, {"Y", u[1]}, {"Zombie", u[2] != 0}});
    }
    return {{"Id", id},           {"LevelDifficulty", 2},           {"DisableUnitRandomRotation", true},
            {"LineCount", lines}, {"Units", unitList},              {"Obstacles", segments(walls)},
            {"RightSolution", segments(solution)}};
}

LevelWorld::LevelWorld(LevelSet set, int levelIdxToPlay, int curLevelIdx, ScreenSettings screen) : _set(std::move(set))
{
    WorldSettings settings;
    settings.presentation = true;
    settings.width = screen.width;
    settings.height = screen.height;
    // Reads _set through `this`, so _set must be filled before AppWorld is built; the member
    // initialiser does that.
    settings.configs = [this](const std::filesystem::path& root) { WriteConfigs(root, _set); };
    _world = std::make_unique<AppWorld>(settings);
    const Engine::Render::SafeAreaInsets& insets = screen.insets;
    if (insets.left != 0 || insets.top != 0 || insets.right != 0 || insets.bottom != 0) {
        Runtime().GetSystem<Engine::Render::Window>()->SetSafeAreaInsets(insets);
        SafeScreenHelper::SetSimulatedPhone(Runtime(), true);
    }
    Engine::Preferences& prefs = Runtime().Prefs();
    prefs.SetInt("LevelIdxToPlay", levelIdxToPlay);
    // A negative curLevelIdx means the same level as the one to play: (3, -1) stores 3 and 3, (3,
    // 5) stores 3 and 5.
    prefs.SetInt("CurLevelIdx", curLevelIdx < 0 ? levelIdxToPlay : curLevelIdx);
    prefs.Save();
    Open();
}

void LevelWorld::Open()
{
    Runtime().LoadScene("GameLevel");
    Frames(1);
}

GameLogic& LevelWorld::Logic()
{
    // Looked up on each call and not cached, because Open loads the scene again.
    GameLogic* logic = Runtime().FindObjectOfType<GameLogic>();
    if (logic == nullptr) {
        throw std::runtime_error("no level controller in the scene");
    }
    return *logic;
}

void LevelWorld::Frames(int count) { Runtime().RunFrames(count); }

void LevelWorld::Seconds(double seconds) { Frames(static_cast<int>(std::ceil(seconds * 60 - 1e-6))); }

Engine::Render::ScreenPoint LevelWorld::ScreenOf(GridPoint point)
{
    Engine::Render::Camera* camera = Engine::Render::Camera::Main(Runtime());
    if (camera == nullptr) {
        throw std::runtime_error("no camera in the scene");
    }
    return camera->WorldToScreenPoint(Utils::ConvertGridPositionToWorldPosition(point));
}

void LevelWorld::Line(GridPoint from, GridPoint to, int frames, int pointer)
{
    Engine::UI::InputSystem& input = _world->Input();
    // Both ends are converted once, before the press, so the drag keeps its screen path even if
    // the camera moves meanwhile.
    const Engine::Render::ScreenPoint a = ScreenOf(from);
    const Engine::Render::ScreenPoint b = ScreenOf(to);
    input.InjectPointerDown(a, pointer);
    Frames(1);
    for (int i = 1; i <= frames; ++i) {
        // Starts at 1/frames, since the press was already at `a`, and ends at exactly 1. With the
        // default 6 moves the whole gesture runs 1 + 6 + 3 + 1 = 11 frames.
        const float t = static_cast<float>(i) / static_cast<float>(frames);
        input.InjectPointerMove({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}, pointer);
        Frames(1);
    }
    for (int i = 0; i < 3; ++i) {
        input.InjectPointerMove(b, pointer);
        Frames(1);
    }
    input.InjectPointerUp(b, pointer);
    Frames(1);
}

bool LevelWorld::Press(const std::string& path)
{
    std::optional<UiElement> element = FindUiElement(Runtime(), "GameLevel/" + path);
    if (!element) {
        return false;
    }
    _world->Input().InjectClick(element->centre);
    // Lets the scene handle the click before the caller checks its result; when the element isn't
    // found, no frame runs.
    Frames(1);
    return true;
}

bool LevelWorld::Shown(const std::string& path) { return FindUiElement(Runtime(), "GameLevel/" + path).has_value(); }

// A key that was never stored reads as -1.
int LevelWorld::Pref(const char* key) { return Runtime().Prefs().GetInt(key, -1); }

std::vector<nlohmann::json> LevelWorld::Progressions() const
{
    std::vector<nlohmann::json> found;
    for (const nlohmann::json& event : _world->Events()) {
        // An event without a type falls back to "" and is skipped.
        if (event.value("type", "") == "user_progression") {
            found.push_back(event);
        }
    }
    return found;
}

} // namespace AppTest
