#include "app/scenes/LobbyWorld.hpp"

#include "app/LayoutChecks.hpp"
#include "app/services/LocalizationManager.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Label.hpp"
#include "engine/ui/Canvas.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

// The lobby and the level selector as a player sees them, at the two phone sizes we lay out for: every
// control that is shown and not scrolled away lies inside the safe area, is large enough to hit and keeps
// apart from its neighbours; every text is drawn inside its box, in every language. With
// FENCELINE_SCREENSHOT_DIR set, the frames are also written there as PNG files.

namespace {

using AppTest::Apart;
using AppTest::Describe;
using AppTest::Difference;
using AppTest::Inside;

using Engine::PixelRect;
using LobbyTest::LobbySettings;
using LobbyTest::LobbyWorld;

constexpr float kMinTarget = 144;   // reference units: 48 dp on a 3x phone
constexpr float kMinGap = 24;       // reference units between neighbouring controls
constexpr float kMinFont = 42;      // reference units
constexpr const char* kScroll = "LevelSelectorScreen/SafeArea/Panel/Scroll";

std::string PathOf(const Engine::GameObject& object)
{
    std::string path = object.Name();
    for (const Engine::GameObject* parent = object.Parent(); parent != nullptr; parent = parent->Parent()) {
        path = parent->Name() + "/" + path;
    }
    return path;
}

template <class T>
void Collect(Engine::GameObject& object, std::vector<T*>& found)
{
    if (!object.ActiveInHierarchy()) {
        return;
    }
    if (T* own = object.GetComponent<T>()) {
        found.push_back(own);
    }
    for (const auto& child : object.Children()) {
        Collect(*child, found);
    }
}

struct LayoutCase {
    const char* name;
    LobbySettings settings;
    bool selector;
    /// Every language, or English only (the tall phone: the same boxes at another scale).
    bool everyLanguage = true;
};

const Engine::Render::SafeAreaInsets kNotch{.left = 0, .top = 132, .right = 0, .bottom = 102};

class LobbyLayout : public testing::TestWithParam<LayoutCase> {
protected:
    void SetUp() override
    {
        world = std::make_unique<LobbyWorld>(GetParam().settings);
        world->Open(5);
        if (GetParam().selector) {
            world->Click("Lobby/SafeArea/LevelsButton", 2);
        }
        Settle();
    }

    /// The opening tweens are over; then the clock stops, so that frames differ only by what a check changes.
    void Settle()
    {
        world->Runtime().SetTimeScale(1);
        world->Frames(30);
        world->Runtime().SetTimeScale(0);
        world->Frames(1);
    }

    /// The root whose controls the player sees: the selector over the lobby, or the lobby.
    Engine::GameObject& Shown() { return world->Find(GetParam().selector ? "LevelSelectorScreen" : "Lobby"); }

    /// Inside the list's viewport, or not in the list at all.
    bool Visible(const Engine::GameObject& object)
    {
        if (!GetParam().selector || PathOf(object).find("/Scroll/") == std::string::npos) {
            return true;
        }
        return Inside(LobbyWorld::ScreenRect(object), LobbyWorld::ScreenRect(world->Find(kScroll)), 0);
    }

    float Scale() { return Engine::UI::CanvasOf(Shown())->ScaleFactor(); }

    void Shot(const std::string& language)
    {
        if (const char* dir = std::getenv("FENCELINE_SCREENSHOT_DIR"); dir != nullptr && *dir != '\0') {
            std::filesystem::create_directories(dir);
            const LobbySettings& s = GetParam().settings;
            world->Window().SaveScreenshot(std::filesystem::path(dir) / (std::string(GetParam().name) + "-" +
                                                                         std::to_string(s.width) + "x" +
                                                                         std::to_string(s.height) + "-" + language + ".png"));
        }
    }

    std::unique_ptr<LobbyWorld> world;
};

TEST_P(LobbyLayout, ControlsAreLargeApartAndInsideTheSafeArea)
{
    PixelRect safe = world->Runtime().GetDevice().Screen().safeArea;
    std::vector<Engine::UI::Button*> all;
    Collect(Shown(), all);
    std::vector<Engine::UI::Button*> buttons;
    for (Engine::UI::Button* button : all) {
        if (Visible(button->GetGameObject())) {
            buttons.push_back(button);
        }
    }
    ASSERT_GE(buttons.size(), 3u);
    const float scale = Scale();
    for (Engine::UI::Button* button : buttons) {
        std::string path = PathOf(button->GetGameObject());
        PixelRect rect = LobbyWorld::ScreenRect(button->GetGameObject());
        EXPECT_TRUE(Inside(rect, safe)) << path << " " << Describe(rect) << " is outside the safe area " << Describe(safe);
        EXPECT_GE(rect.width / scale, kMinTarget) << path;
        EXPECT_GE(rect.height / scale, kMinTarget) << path;
        EXPECT_NE(button->TargetGraphic(), nullptr) << path << " has no pressed look";
        for (Engine::UI::Button* other : buttons) {
            if (other == button) {
                continue;
            }
            PixelRect a{rect.x / scale, rect.y / scale, rect.width / scale, rect.height / scale};
            PixelRect o = LobbyWorld::ScreenRect(other->GetGameObject());
            PixelRect b{o.x / scale, o.y / scale, o.width / scale, o.height / scale};
            EXPECT_TRUE(Apart(a, b, kMinGap)) << path << " and " << PathOf(other->GetGameObject()) << " are too close";
        }
    }
    // The chapter's picture (or the dimmed lobby behind the selector) bleeds to every edge.
    const Engine::ScreenInfo& screen = world->Runtime().GetDevice().Screen();
    PixelRect whole{0, 0, static_cast<float>(screen.width), static_cast<float>(screen.height)};
    Engine::GameObject& backdrop =
        GetParam().selector ? world->Find("LevelSelectorScreen/Background") : *world->Find("Lobby/Background").Children().front();
    EXPECT_TRUE(Inside(whole, LobbyWorld::ScreenRect(backdrop)));
    Shot("English");
}

TEST_P(LobbyLayout, EveryTextFitsItsBoxInEveryLanguage)
{
    for (std::string_view language : LocalizationManager::LanguageCycle) {
        if (!GetParam().everyLanguage && language != "English") {
            continue;
        }
        SCOPED_TRACE(std::string(language));
        LocalizationManager::SetLocalization(std::string(language));
        if (GetParam().selector) {
            // The headers' names are built by Show: show the list again in this language.
            world->Click("LevelSelectorScreen/SafeArea/Panel/TopBar/CloseButton", 1);
            world->Click("Lobby/SafeArea/LevelsButton", 2);
        }
        Settle();
        PixelRect safe = world->Runtime().GetDevice().Screen().safeArea;
        std::vector<Engine::UI::Label*> labels;
        Collect(Shown(), labels);
        for (Engine::UI::Label* label : labels) {
            std::string path = PathOf(label->GetGameObject());
            if (label->Text().empty() || !Visible(label->GetGameObject())) {
                continue;
            }
            EXPECT_GE(label->FontSize(), kMinFont) << path;
            Engine::Render::FrameImage with = *world->Window().LastFrame();
            float alpha = label->Alpha();
            label->SetAlpha(0);
            world->Frames(1);
            Engine::Render::FrameImage without = *world->Window().LastFrame();
            label->SetAlpha(alpha);
            world->Frames(1);
            std::optional<PixelRect> drawn = Difference(with, without);
            ASSERT_TRUE(drawn.has_value()) << path << " draws nothing: \"" << label->Text() << "\"";
            PixelRect box = LobbyWorld::ScreenRect(label->GetGameObject());
            EXPECT_TRUE(Inside(*drawn, box)) << path << " \"" << label->Text() << "\" spills out of its box: drawn "
                                             << Describe(*drawn) << ", box " << Describe(box);
            EXPECT_TRUE(Inside(*drawn, safe)) << path << " leaves the safe area";
            // On a control a caption keeps to one line.
            if (label->GetGameObject().Parent()->GetComponent<Engine::UI::Button>() != nullptr) {
                EXPECT_LE(drawn->height, 1.4f * label->FontSize() * Scale()) << path << " takes more than one line";
            }
        }
        if (language == "Russian" || language == "German") {
            Shot(std::string(language));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, LobbyLayout,
    testing::Values(LayoutCase{"Lobby", {.chapters = {8, 8, 8}}, false},
                    LayoutCase{"LobbyTall", {.chapters = {8, 8, 8}, .width = 1080, .height = 2340, .insets = kNotch}, false,
                               false},
                    LayoutCase{"LobbyDone",
                               {.chapters = {8, 8, 8}, .curLevelIdx = 23, .levelIdxToPlay = 23, .finalLevelWonIdx = 23},
                               false},
                    LayoutCase{"LobbyDoneTall",
                               {.chapters = {8, 8, 8}, .width = 1080, .height = 2340, .insets = kNotch, .curLevelIdx = 23,
                                .levelIdxToPlay = 23, .finalLevelWonIdx = 23},
                               false, false},
                    LayoutCase{"Selector", {.chapters = {8, 8, 8}, .curLevelIdx = 5}, true},
                    LayoutCase{"SelectorTall",
                               {.chapters = {8, 8, 8}, .width = 1080, .height = 2340, .insets = kNotch, .curLevelIdx = 9},
                               true, false}),
    [](const testing::TestParamInfo<LayoutCase>& param) { return std::string(param.param.name); });

} // namespace
