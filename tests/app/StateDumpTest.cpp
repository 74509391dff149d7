/*
 * Builds small interface trees in a headless scene and compares the JSON state dump with what they
 * should give. MakeStateDump is checked in memory for its sections, their order and the elements'
 * rectangles, and WriteStateDump through the files it leaves behind. Components that implement
 * StateReporter add sections of their own. FindUiElement is checked on the same kind of tree,
 * since its paths are those the dump shows.
 */
#include "app/StateDump.hpp"

#include "HeadlessScene.hpp"
#include "app/UiElements.hpp"
#include "common/ConsoleCapture.hpp"
#include "engine/runtime/StateReporter.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Label.hpp"
#include "engine/ui/RectTransform.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using nlohmann::ordered_json;

// The default 7 differs from the 42 the test sets, so the dump must have read this very object.
class ProbeReporter : public Engine::Component, public Engine::StateReporter {
public:
    int value = 7;
    void ReportState(ordered_json& dump) const override { dump["probe"] = {{"value", value}}; }
};

/// Writes part of its section, then fails.
class BrokenReporter : public Engine::Component, public Engine::StateReporter {
public:
    void ReportState(ordered_json& dump) const override
    {
        // This section is already in the object it was handed when the exception comes, so the
        // dump has to leave out the unfinished part.
        dump["broken"] = {{"half", true}};
        throw std::runtime_error("no state today");
    }
};

// An ordered_json keeps its keys in the order of insertion, so the result also shows the order of
// the sections.
std::vector<std::string> Keys(const ordered_json& object)
{
    std::vector<std::string> keys;
    for (const auto& item : object.items()) {
        keys.push_back(item.key());
    }
    return keys;
}

class StateDumpTest : public testing::Test {
protected:
    StateDumpTest()
    {
        // The scene builds nothing; it is loaded to give the dump a scene name.
        runtime.RegisterScene("Probe", [](Engine::Runtime&) {});
        runtime.LoadScene("Probe");
        canvas = &scene.MakeCanvas("Canvas");
    }

    Engine::GameObject& Root() { return canvas->GetGameObject(); }

    TestCommon::ConsoleCapture console;
    AppTest::HeadlessScene scene;
    Engine::Runtime& runtime = scene.Runtime();
    Engine::UI::Canvas* canvas = nullptr;
};

TEST_F(StateDumpTest, HoldsFrameSceneSortedPrefsAndTheShownElementsInDrawingOrder)
{
    // Stored in reverse alphabetical order, so the sorted result cannot come from the order of the
    // calls.
    runtime.Prefs().SetInt("VisitsKey", 3);
    runtime.Prefs().SetString("Localization", "French");

    Engine::GameObject& panel = scene.MakeElement("Panel", Root(), {10, 20, 200, 100});
    Engine::GameObject& title = *runtime.CreateObject("Title", &panel);
    Engine::UI::RectTransform::Of(title).SetAnchors({0, 0.5f}, {1, 1});  // the upper half of the panel
    // With no size of its own the element fills its anchor area: 200 by 50 pixels, the upper half
    // of the 200 by 100 panel.
    Engine::UI::RectTransform::Of(title).SetSizeDelta({0, 0});
    title.AddComponent<Engine::UI::Label>().SetText("Bonjour");
    int clicks = 0;
    scene.MakeButton("Ok", Root(), {300, 800, 150, 100}, clicks).SetInteractable(false);
    // Switched off, so it must be missing from the dump, unlike the button above, which is shown
    // but cannot be used.
    scene.MakeButton("Hidden", Root(), {0, 0, 50, 50}, clicks).GetGameObject().SetActive(false);
    // An object without a RectTransform is no element, but the elements under it are.
    Engine::GameObject& group = *runtime.CreateObject("Group", &Root());
    scene.MakeElement("Inner", group, {0, 900, 60, 60});
    Engine::UI::Canvas& overlay = scene.MakeCanvas("Overlay", 5);
    scene.MakeElement("Dim", overlay.GetGameObject(), {0, 0, 540, 960});
    Engine::UI::Canvas& below = scene.MakeCanvas("Below", -1);
    // This canvas would be drawn below the others, but being switched off it gets no entry at all.
    below.GetGameObject().SetActive(false);
    runtime.Step(1.0 / 60.0);

    // The frame number is the caller's: the dump says 12 although the runtime has run one frame,
    // as the window section shows.
    ordered_json dump = MakeStateDump(runtime, 12);
    EXPECT_EQ(Keys(dump), (std::vector<std::string>{"frame", "scene", "prefs", "ui", "window"}));
    EXPECT_EQ(dump["frame"], 12);
    EXPECT_EQ(dump["window"].dump(), R"({"size":[540,960],"fullscreen":false,"frames":1,"framesShown":1})");
    EXPECT_EQ(dump["scene"], "Probe");
    EXPECT_EQ(dump["prefs"].dump(), R"({"Localization":"French","VisitsKey":3})");

    // "Group" has no entry of its own and still appears in the path of "Inner". Rectangles here
    // count rows from the top.
    const ordered_json expected = ordered_json::parse(R"([
        {"path": "Canvas", "rect": [0, 0, 540, 960]},
        {"path": "Canvas/Panel", "rect": [10, 20, 200, 100]},
        {"path": "Canvas/Panel/Title", "rect": [10, 20, 200, 50], "text": "Bonjour"},
        {"path": "Canvas/Ok", "rect": [300, 800, 150, 100], "button": true, "interactable": false},
        {"path": "Canvas/Group/Inner", "rect": [0, 900, 60, 60]},
        {"path": "Overlay", "rect": [0, 0, 540, 960]},
        {"path": "Overlay/Dim", "rect": [0, 0, 540, 960]}
    ])");
    EXPECT_EQ(dump["ui"], expected) << dump["ui"].dump(1);
}

TEST_F(StateDumpTest, ElementsAreFoundByTheirPath)
{
    int clicks = 0;
    scene.MakeButton("Ok", Root(), {300, 800, 150, 100}, clicks);
    std::optional<UiElement> ok = FindUiElement(runtime, "Canvas/Ok");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->rect, (Engine::PixelRect{300, 800, 150, 100}));
    // The centre is a screen point counted from the bottom: x = 300 + 150 / 2 = 375, y = 960 -
    // (800 + 100 / 2) = 110.
    EXPECT_EQ(ok->centre, (Engine::Render::ScreenPoint{375, 110}));
    EXPECT_FALSE(FindUiElement(runtime, "Ok")) << "paths start at the scene root";
    // The path must match exactly; a trailing slash is not ignored.
    EXPECT_FALSE(FindUiElement(runtime, "Canvas/Ok/"));
}

TEST_F(StateDumpTest, ReportersAddTheirSectionsAndAFailingOneAddsNothing)
{
    runtime.CreateObject("Broken")->AddComponent<BrokenReporter>();
    Engine::GameObject& level = *runtime.CreateObject("Level");
    level.AddComponent<ProbeReporter>().value = 42;
    // A reporter on an object switched off is still alive and still reports.
    level.SetActive(false);

    ordered_json dump = MakeStateDump(runtime, 0);
    // The failing reporter leaves no "broken" key behind, and the other one still adds its section
    // at the end.
    EXPECT_EQ(Keys(dump), (std::vector<std::string>{"frame", "scene", "prefs", "ui", "window", "probe"}));
    EXPECT_EQ(dump["probe"]["value"], 42);
    EXPECT_EQ(console.Texts(Engine::LogType::Error),
              (std::vector<std::string>{"state dump: a state reporter raised: no state today"}));
}

TEST_F(StateDumpTest, IsWrittenOverTheOldFileAndAFailedWriteLeavesItAlone)
{
    TestCommon::TempDir out;
    std::filesystem::path file = out / "state.json";
    // The temporary stream is closed at the end of the statement, so the old text is in the file
    // before the dump is written.
    std::ofstream(file) << "old";
    // The byte c3 opens a two-byte UTF-8 character that never gets its second byte, so the text is
    // not valid UTF-8.
    scene.MakeElement("Panel", Root(), {0, 0, 10, 10}).AddComponent<Engine::UI::Label>().SetText("caf\xc3");
    ASSERT_TRUE(WriteStateDump(runtime, 4, file));
    std::ifstream in(file);
    nlohmann::json written = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(written.is_object());
    EXPECT_EQ(written["frame"], 4);
    EXPECT_EQ(written["ui"][1]["text"], "caf\xef\xbf\xbd") << "a broken text is written with a replacement character";

    // A file in place of the folder: nothing can be written there.
    EXPECT_FALSE(WriteStateDump(runtime, 5, file / "inner.json"));
    // One error for the one failed write so far; the successful write logged none.
    EXPECT_EQ(console.Texts(Engine::LogType::Error).size(), 1u);
    // A folder in place of the file: the rename fails and the folder stays as it was.
    std::filesystem::create_directories(out / "folder" / "kept");
    EXPECT_FALSE(WriteStateDump(runtime, 6, out / "folder"));
    EXPECT_TRUE(std::filesystem::is_directory(out / "folder" / "kept"));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(out.Path())) {
        names.push_back(entry.path().filename().string());
    }
    // A directory iterator promises no order, so the names are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"folder", "state.json"})) << "no temporary file is left";
}

} // namespace
