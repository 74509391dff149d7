/*
 * Sets up and drives a headless lobby run for the tests. Construction writes a generated level
 * configuration and a preferences file, restarts the run so that both are read, then adds a window
 * and an input system whose addresses the later calls use. A test next loads the scene with Open,
 * looks objects up by type or by path from the scene's root, and presses them through injected
 * clicks at their screen position. Results are read from the running objects, from the console, or
 * straight from prefs.json on disk.
 */
#include "app/scenes/LobbyWorld.hpp"

#include "app/scenes/LevelSelectorScreen.hpp"
#include "app/scenes/MainMenuLogic.hpp"
#include "app/screens/SafeScreenHelper.hpp"
#include "common/TestPaths.hpp"
#include "engine/runtime/Preferences.hpp"
#include "engine/ui/InputSystem.hpp"
#include "engine/ui/RectTransform.hpp"
#include "game/board/GameModelService.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace LobbyTest {

const std::vector<std::string> kSkins = {"Meadow", "Town", "Graveyard"};

namespace {

// The parent folders are made first because an output stream does not create them. The stream is a
// temporary, so it is flushed and closed before the function returns and a following Restart finds
// the complete file.
void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string Lower(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

/// Chapters "c1", "c2", ... with levels "c1_1", "c1_2", ...; the looks of the shipped skins.
void WriteConfigs(const std::filesystem::path& root, const std::vector<int>& chapters)
{
    nlohmann::json levels = nlohmann::json::array();
    nlohmann::json chapterList = nlohmann::json::array();
    for (std::size_t c = 0; c < chapters.size(); ++c) {
        // Skins repeat after the third: the chapter at index 3 uses Meadow again.
        const std::string skin = kSkins[c % kSkins.size()];
        nlohmann::json ids = nlohmann::json::array();
        for (int l = 1; l <= chapters[c]; ++l) {
            // Ids count from 1 inside their chapter, while stored progress counts from 0 over all
            // levels in this order. With chapters {8, 8}, stored index 8 is "c2_1" and index 15 is
            // "c2_8".
            std::string id = "c" + std::to_string(c + 1) + "_" + std::to_string(l);
            ids.push_back(id);
            // Each level gets the same board content, one zombie and one human, so that levels
            // differ only by id. The nested braces make Units an array of two objects.
            levels.push_back({{"Id", id}, {"LevelDifficulty", 1}, {"LineCount", 3},
                              {"Units", {{{"Zombie", true}, {"X", 3}, {"Y", 3}}, {{"Zombie", false}, {"X", 20}, {"Y", 30}}}}});
        }
        nlohmann::json chapter = {{"ChapterId", "c" + std::to_string(c + 1)},
                                  {"LobbyBgSkinId", "skins/" + skin + "/" + skin + "LobbyBackground"},
                                  {"LevelSkinId", skin},
                                  {"NameLocale", "chapter_name_" + Lower(skin)},
                                  {"LevelsIds", ids}};
        // The same word serves as the configuration key and as the argument of Picture, so a test
        // can compute the path that a chapter was given by calling Picture itself.
        for (const char* part : {"Siluete1EnabledImage", "Siluete2EnabledImage", "Siluete1DisabledImage",
                                 "Siluete2DisabledImage", "LevelAvailableImage", "LevelPassedImage", "LevelClosedImage",
                                 "LevelDisabledImage"}) {
            chapter[part] = LobbyWorld::Picture(static_cast<int>(c), part);
        }
        chapterList.push_back(chapter);
    }
    WriteFile(root / "config" / "LevelsConfigs.json", nlohmann::json({{"Levels", levels}}).dump());
    // The first level is the intro tutorial's level. "none" equals no generated id, so the bush
    // tutorial is tied to no level here.
    WriteFile(root / "config" / "ChaptersListConfig.json",
              nlohmann::json({{"IntroTutorialLevelId", "c1_1"}, {"BushTutorialLevelId", "none"}, {"ChapterConfigs", chapterList}})
                  .dump());
    // The shipped skins, so that a level opened from the lobby builds its board.
    std::filesystem::copy_file(TestCommon::AssetsDir() / "config" / "LevelsSkinConfig.json",
                               root / "config" / "LevelsSkinConfig.json", std::filesystem::copy_options::overwrite_existing);
}

} // namespace

// Turns a configuration key into a picture path: cut "Image", put an underscore before the state
// word, lower the case, and prefix the skin. Chapter 1 with "Siluete1EnabledImage" gives
// "skins/Town/town_siluete1_enabled". The part must end in a five-letter "Image", since the cut
// goes by length alone.
std::string LobbyWorld::Picture(int chapter, const std::string& part)
{
    const std::string skin = kSkins[static_cast<std::size_t>(chapter) % kSkins.size()];
    // The folder keeps the skin's capital letter and only the file name is lowered.
    const std::string prefix = "skins/" + skin + "/" + Lower(skin);
    // "Siluete1EnabledImage" -> "_siluete1_enabled", "LevelPassedImage" -> "_level_passed"
    std::string name = part.substr(0, part.size() - std::string("Image").size());
    for (const char* state : {"Enabled", "Disabled", "Available", "Passed", "Closed"}) {
        // A state word at position 0 is left alone, as splitting there would add a second
        // underscore after the prefix. The search is case-sensitive, so "Enabled" does not match
        // inside "Disabled".
        if (std::size_t at = name.find(state); at != std::string::npos && at > 0) {
            name = name.substr(0, at) + "_" + name.substr(at);
            break;
        }
    }
    return prefix + "_" + Lower(name);
}

// The order matters: both files must exist before the restart, and the presentation is added to
// the runtime that the restart leaves in place. The window and input addresses are taken only
// here, so a later App().Restart() does not renew them.
LobbyWorld::LobbyWorld(LobbySettings settings) : _settings(std::move(settings))
{
    WriteConfigs(_world.AssetRoot(), _settings.chapters);
    nlohmann::json prefs = nlohmann::json::object();
    if (_settings.curLevelIdx) {
        prefs["CurLevelIdx"] = *_settings.curLevelIdx;
    }
    if (_settings.levelIdxToPlay) {
        prefs["LevelIdxToPlay"] = *_settings.levelIdxToPlay;
    }
    if (_settings.finalLevelWonIdx) {
        prefs["FinalLevelWonIdx"] = *_settings.finalLevelWonIdx;
    }
    WriteFile(_world.DataDir() / "prefs.json", prefs.dump());
    _world.Restart();  // the resources index their roots, and the preferences read their file, when made
    Engine::UI::Presentation presentation = Engine::UI::AddPresentation(
        _world.Runtime(), {.headless = true, .width = _settings.width, .height = _settings.height, .keepLastFrame = true});
    _window = &presentation.window;
    _input = &presentation.input;
    const Engine::Render::SafeAreaInsets& i = _settings.insets;
    // Only a test that asks for insets gets the simulated phone; with all four at zero the window
    // keeps its own safe area.
    if (i.left != 0 || i.top != 0 || i.right != 0 || i.bottom != 0) {
        _window->SetSafeAreaInsets(i);
        SafeScreenHelper::SetSimulatedPhone(_world.Runtime(), true);
    }
}

LobbyWorld::~LobbyWorld() = default;

void LobbyWorld::Open(int frames)
{
    Runtime().LoadScene("LobbyScene");
    Frames(frames);
}

MainMenuLogic& LobbyWorld::Logic()
{
    auto* logic = _world.Runtime().FindObjectOfType<MainMenuLogic>();
    if (logic == nullptr) {
        throw std::runtime_error("no lobby controller is running");
    }
    return *logic;
}

LevelSelectorScreen& LobbyWorld::Selector()
{
    auto* selector = _world.Runtime().FindObjectOfType<LevelSelectorScreen>(true);
    if (selector == nullptr) {
        throw std::runtime_error("the lobby has no level selector");
    }
    return *selector;
}

GameModelService& LobbyWorld::Model()
{
    auto* model = _world.Runtime().FindObjectOfType<GameModelService>();
    if (model == nullptr) {
        throw std::runtime_error("no progress store");
    }
    return *model;
}

Engine::GameObject* LobbyWorld::TryFind(const std::string& path)
{
    // Paths start below the "LobbyScene" object, so they omit that name. Null also comes back when
    // the lobby is not loaded, for example after a click has moved on to a level.
    Engine::ObjectRef root = _world.Runtime().FindObject("LobbyScene");
    return root ? root->FindByPath(path) : nullptr;
}

Engine::GameObject& LobbyWorld::Find(const std::string& path)
{
    Engine::GameObject* found = TryFind(path);
    if (found == nullptr) {
        throw std::runtime_error("the lobby has no object " + path);
    }
    return *found;
}

Engine::GameObject& LobbyWorld::Row(int number)
{
    return Find("LevelSelectorScreen/SafeArea/Panel/Scroll/Levels/Row" + std::to_string(number));
}

Engine::GameObject& LobbyWorld::LevelButton(int number)
{
    Engine::GameObject& levels = Find("LevelSelectorScreen/SafeArea/Panel/Scroll/Levels");
    const std::string name = "Level" + std::to_string(number);
    // Level buttons sit inside rows, so each row is asked in turn. A row already marked for
    // destruction can still be among the children and hold a button of the same name, so it is
    // passed over.
    for (const auto& line : levels.Children()) {
        if (Engine::GameObject* button = line->FindChild(name); button != nullptr && !line->IsDestroyRequested()) {
            return *button;
        }
    }
    throw std::runtime_error("the selector shows no " + name);
}

Engine::PixelRect LobbyWorld::ScreenRect(const Engine::GameObject& element)
{
    Engine::UI::UIRect rect = Engine::UI::ElementRect(element);
    Engine::Affine2 toScreen = Engine::UI::ElementToScreen(element);
    // Two opposite corners are transformed and then sorted with min and abs, because the transform
    // may swap their order. Corners (10, 50) and (30, 20) give x 10, y 20, width 20, height 30.
    Engine::Vector2 a = toScreen.Apply({rect.x, rect.y});
    Engine::Vector2 b = toScreen.Apply({rect.XMax(), rect.YMax()});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

void LobbyWorld::Click(const Engine::GameObject& element, int frames)
{
    // The press goes to a point and not to the element, so an overlay lying on top receives it
    // instead. The tests rely on this to show that covered buttons do nothing.
    Engine::PixelRect rect = ScreenRect(element);
    _input->InjectClick({rect.x + rect.width / 2, rect.y + rect.height / 2});
    Frames(frames);
}

int LobbyWorld::Stored(const std::string& key, int fallback)
{
    // A new Preferences object is read from the file on each call, so the answer is what has
    // reached the disk, not what the running game holds in memory.
    return Engine::Preferences(_world.DataDir() / "prefs.json").GetInt(key, fallback);
}

std::string LobbyWorld::PrefsFileText()
{
    // Returns the raw bytes, so that two calls can be compared to prove that nothing at all was
    // written between them.
    std::ifstream in(_world.DataDir() / "prefs.json", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> LobbyWorld::Problems()
{
    // Errors come first and exceptions after them, so the list does not keep the order in which
    // the console received them.
    std::vector<std::string> problems = _world.Console().Texts(Engine::LogType::Error);
    for (const std::string& text : _world.Console().Texts(Engine::LogType::Exception)) {
        problems.push_back(text);
    }
    return problems;
}

} // namespace LobbyTest
