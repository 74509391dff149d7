/*
 * Measures the win, lose and settings screens from element rectangles and drawn frames. A
 * LayoutCase joins a screen size with a function that shows a screen; SetUp calls it, lets the
 * opening play out and stops the clock, and the tests then walk the active components below the
 * root. A text's true extent is the difference between a frame with the label and one without it,
 * which works only while nothing else on the screen moves. Position checks use pixels, while
 * button sizes and gaps are turned into reference units so that one limit serves both screen
 * sizes. The icon test at the end measures a sheet of its own the same way.
 */
#include "app/screens/ScreenWorld.hpp"

#include "app/LayoutChecks.hpp"
#include "app/screens/GameOverScreen.hpp"
#include "app/screens/SettingsScreen.hpp"
#include "app/screens/WinScreen.hpp"
#include "app/services/LocalizationManager.hpp"
#include "engine/runtime/Resources.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasScaler.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Label.hpp"
#include "engine/ui/RectTransform.hpp"
#include "game/board/GameModelService.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

// The screens as a player sees them, at the two phone sizes we lay out for: every control reachable inside the
// safe area and large enough to hit, controls apart from each other, and every text inside its box and the
// panel in every language. With FENCELINE_SCREENSHOT_DIR set, the frames are also written there as PNG files.

namespace {

using AppTest::Apart;
using AppTest::Describe;
using AppTest::Inside;

using Engine::PixelRect;
using ScreenTest::ScreenSize;
using ScreenTest::ScreenWorld;

constexpr float kMinTarget = 144;   // reference units: 48 dp on a 3x phone
constexpr float kMinGap = 24;       // reference units between neighbouring controls
constexpr float kMinFont = 42;      // reference units
constexpr float kOneLine = 1.4f;    // ink height of one line (capitals and descenders), in font sizes

// Starts at the object itself and climbs through its parents, so a caption nested at any depth
// below a button counts as being on it.
bool OnAButton(const Engine::GameObject& object)
{
    for (const Engine::GameObject* at = &object; at != nullptr; at = at->Parent()) {
        if (at->GetComponent<Engine::UI::Button>() != nullptr) {
            return true;
        }
    }
    return false;
}

// Puts parent names in front until it reaches the root, which is left out. The result, such as
// SafeArea/Panel/RetryButton, has the form that ScreenWorld::Find takes.
std::string PathOf(const Engine::GameObject& object, const Engine::GameObject& root)
{
    std::string path = object.Name();
    for (const Engine::GameObject* parent = object.Parent(); parent != nullptr && parent != &root;
         parent = parent->Parent()) {
        path = parent->Name() + "/" + path;
    }
    return path;
}

// Collects depth first, an object before its children. An inactive object ends the search of its
// whole subtree, so hidden controls are not measured. It takes at most one T from an object.
template <class T>
std::vector<T*> ShownComponents(Engine::GameObject& object)
{
    std::vector<T*> found;
    if (!object.ActiveInHierarchy()) {
        return found;
    }
    if (T* own = object.GetComponent<T>()) {
        found.push_back(own);
    }
    for (const auto& child : object.Children()) {
        for (T* inner : ShownComponents<T>(*child)) {
            found.push_back(inner);
        }
    }
    return found;
}

// show may be called several times on one world, because the language test shows the screen again
// for each language. everyLanguage is set where that loop should run; otherwise the text check
// runs once, on the screen as SetUp left it.
struct LayoutCase {
    const char* name;
    const char* templateName;
    ScreenSize size;
    bool everyLanguage;
    std::function<void(ScreenWorld&)> show;
};

void ShowWin(ScreenWorld& world, bool lastChapter)
{
    WinScreen& screen = world.Open<WinScreen>("ui/screens/WinScreen");
    // Open gives the same screen on later calls, so it may still be showing from the last
    // language; it is hidden before it is shown anew.
    screen.Hide();
    // The two fractions lie one sixteenth apart: 6/16 and 7/16 normally, 15/16 and 1 for the last
    // chapter, which also passes an empty name as its fourth argument.
    screen.Show(lastChapter ? "skins/Graveyard/GraveyardHumanEndScreen" : "skins/Meadow/MeadowHumanEndScreen",
              lastChapter ? "battle_win_screen_text_Graveyard" : "battle_win_screen_text_Meadow",
              lastChapter ? "skins/Graveyard/graveyard_level_passed" : "skins/Meadow/meadow_level_passed",
              lastChapter ? "" : "skins/Town/town_level_closed", lastChapter, lastChapter ? 15.0f / 16 : 6.0f / 16,
              lastChapter ? 1.0f : 7.0f / 16, [] {});
}

void ShowLose(ScreenWorld& world)
{
    GameOverScreen& screen = world.Open<GameOverScreen>("ui/screens/GameOverScreen");
    screen.Hide();
    // Skip is offered, so both buttons are on the screen and the gap between them gets checked.
    screen.Show("skins/Town/TownZombieEndScreen", "battle_lose_screen_text_Town", true, [] {}, [] {});
}

void ShowSettings(ScreenWorld& world)
{
    world.Model().Music(false);  // one switch off, so both words and both looks are on screen
    SettingsScreen& screen = world.Open<SettingsScreen>("ui/screens/SettingsScreen");
    screen.Hide();
    screen.Show(world.Model(), [] {});
}

// Empty insets, so ScreenWorld leaves the simulated phone off.
const ScreenSize kSmall{540, 960, {}};
// A tall phone with a notch at the top and a home bar at the bottom.
const ScreenSize kTall{1080, 2340, {.left = 0, .top = 132, .right = 0, .bottom = 102}};

class ScreenLayout : public testing::TestWithParam<LayoutCase> {
protected:
    void SetUp() override
    {
        world = std::make_unique<ScreenWorld>(GetParam().size);
        GetParam().show(*world);
        // The opening tweens and the progress bar are over; then the clock stops, so that frames differ
        // only by what a check changes.
        world->Frames(70);
        world->Runtime().SetTimeScale(0);
        // One more frame, so that the last one kept was drawn with the clock stopped.
        world->Frames(1);
    }

    // Builds names such as WinTall-1080x2340-English, so shots of different cases and languages do
    // not overwrite each other.
    std::string ShotName(const std::string& language) const
    {
        const LayoutCase& c = GetParam();
        return std::string(c.name) + "-" + std::to_string(c.size.width) + "x" + std::to_string(c.size.height) + "-" +
               language;
    }

    // Pixels to reference units: at a canvas scale of 0.5 a button 72 pixels wide measures 144.
    // The position is scaled as well, so the gap between two converted rectangles is in the same
    // units.
    PixelRect Reference(const PixelRect& pixels) const
    {
        float scale = world->CanvasScale();
        return {pixels.x / scale, pixels.y / scale, pixels.width / scale, pixels.height / scale};
    }

    /// Every shown label's text, as drawn, inside its own rectangle, the panel and the safe area.
    void CheckTexts(const std::string& language)
    {
        SCOPED_TRACE(language);
        PixelRect panel = ScreenWorld::ScreenRect(world->Find("SafeArea/Panel"));
        for (Engine::UI::Label* label : ShownComponents<Engine::UI::Label>(world->Root())) {
            std::string path = PathOf(label->GetGameObject(), world->Root());
            // An empty label has no ink, so the check below that something was drawn would fail
            // for it.
            if (label->Text().empty()) {
                continue;
            }
            EXPECT_GE(label->FontSize(), kMinFont) << path;
            // The pixels that change when the label's alpha goes to 0 are its text as really
            // drawn, including any part that runs beyond its rectangle.
            Engine::Render::FrameImage with = world->Frame();
            float alpha = label->Alpha();
            label->SetAlpha(0);
            world->Frames(1);
            Engine::Render::FrameImage without = world->Frame();
            // The old alpha is put back and a frame drawn before the next label. Without that
            // frame the next comparison would start from a picture lacking this label and count
            // its ink too.
            label->SetAlpha(alpha);
            world->Frames(1);
            std::optional<PixelRect> drawn = AppTest::Difference(with, without);
            // Stops here because drawn is dereferenced below. ASSERT returns from this function
            // only, so the caller goes on with the next language.
            ASSERT_TRUE(drawn.has_value()) << path << " draws nothing: \"" << label->Text() << "\"";
            PixelRect box = ScreenWorld::ScreenRect(label->GetGameObject());
            EXPECT_TRUE(Inside(*drawn, box)) << path << " \"" << label->Text() << "\" spills out of its box: drawn "
                                             << Describe(*drawn) << ", box " << Describe(box);
            EXPECT_TRUE(Inside(*drawn, panel)) << path << " leaves the panel";
            // A caption that wraps crowds the rim of its button: on a control the text keeps to one line.
            if (OnAButton(label->GetGameObject())) {
                // The limit is in pixels: font size 42 at scale 0.5 allows 1.4 * 42 * 0.5 = 29.4,
                // too little for two lines.
                EXPECT_LE(drawn->height, kOneLine * label->FontSize() * world->CanvasScale())
                    << path << " \"" << label->Text() << "\" takes more than one line";
            }
        }
    }

    std::unique_ptr<ScreenWorld> world;
};

TEST_P(ScreenLayout, ControlsAreLargeApartAndInsideTheSafeArea)
{
    PixelRect safe = world->SafeArea();
    PixelRect panel = ScreenWorld::ScreenRect(world->Find("SafeArea/Panel"));
    EXPECT_TRUE(Inside(panel, safe)) << "panel " << Describe(panel) << ", safe area " << Describe(safe);
    const Engine::ScreenInfo& screen = world->Runtime().GetDevice().Screen();
    PixelRect background = ScreenWorld::ScreenRect(world->Find("Background"));
    // The arguments are the other way round from the checks around it: the whole screen must lie
    // inside the background.
    EXPECT_TRUE(Inside({0, 0, static_cast<float>(screen.width), static_cast<float>(screen.height)}, background))
        << "the dimmed background bleeds to every edge";

    std::vector<Engine::UI::Button*> buttons = ShownComponents<Engine::UI::Button>(world->Root());
    // With no buttons the loop would check nothing and the test would pass.
    ASSERT_FALSE(buttons.empty());
    for (Engine::UI::Button* button : buttons) {
        std::string path = PathOf(button->GetGameObject(), world->Root());
        PixelRect rect = ScreenWorld::ScreenRect(button->GetGameObject());
        EXPECT_TRUE(Inside(rect, safe)) << path << " " << Describe(rect) << " is outside the safe area";
        EXPECT_TRUE(Inside(rect, panel)) << path << " is outside the panel";
        PixelRect reference = Reference(rect);
        EXPECT_GE(reference.width, kMinTarget) << path;
        EXPECT_GE(reference.height, kMinTarget) << path;
        EXPECT_NE(button->TargetGraphic(), nullptr) << path << " has no pressed look";
        // A button is not compared with itself, since it has no gap to itself. Other pairs are met
        // twice, once from each side.
        for (Engine::UI::Button* other : buttons) {
            if (other != button) {
                EXPECT_TRUE(Apart(reference, Reference(ScreenWorld::ScreenRect(other->GetGameObject())), kMinGap))
                    << path << " and " << PathOf(other->GetGameObject(), world->Root()) << " are too close";
            }
        }
    }
    world->Screenshot(ShotName("English"));
}

TEST_P(ScreenLayout, EveryTextFitsItsBoxInEveryLanguage)
{
    if (!GetParam().everyLanguage) {
        CheckTexts("English");
        return;
    }
    for (std::string_view language : LocalizationManager::LanguageCycle) {
        LocalizationManager::SetLocalization(std::string(language));
        // Texts built by code are built by Show: show the screen again in this language.
        GetParam().show(*world);
        // The clock was stopped by SetUp or by the previous language. It has to run while the
        // screen opens, then stop again before frames are compared.
        world->Runtime().SetTimeScale(1);
        world->Frames(70);
        world->Runtime().SetTimeScale(0);
        world->Frames(1);
        CheckTexts(std::string(language));
        // All languages are checked, but only these two are saved as pictures.
        if (language == "Russian" || language == "German") {
            world->Screenshot(ShotName(std::string(language)));
        }
    }
}

// Each screen appears at both sizes. The small size goes through all languages; the tall one
// checks the text once.
INSTANTIATE_TEST_SUITE_P(
    Screens, ScreenLayout,
    testing::Values(LayoutCase{"Win", "ui/screens/WinScreen", kSmall, true, [](ScreenWorld& w) { ShowWin(w, false); }},
                    LayoutCase{"WinTall", "ui/screens/WinScreen", kTall, false, [](ScreenWorld& w) { ShowWin(w, false); }},
                    LayoutCase{"WinLastChapter", "ui/screens/WinScreen", kSmall, true,
                               [](ScreenWorld& w) { ShowWin(w, true); }},
                    LayoutCase{"Lose", "ui/screens/GameOverScreen", kSmall, true, ShowLose},
                    LayoutCase{"LoseTall", "ui/screens/GameOverScreen", kTall, false, ShowLose},
                    LayoutCase{"Settings", "ui/screens/SettingsScreen", kSmall, true, ShowSettings},
                    LayoutCase{"SettingsTall", "ui/screens/SettingsScreen", kTall, false, ShowSettings}),
    [](const testing::TestParamInfo<LayoutCase>& param) { return std::string(param.param.name); });

} // namespace

namespace {

// No screen is opened here, so calls that need the root, such as Find, would throw. ScreenRect,
// Frame and Screenshot work without one.
TEST(IconSet, EveryIconDrawsInsideItsOwnBoxOnAButton)
{
    ScreenWorld world;
    Engine::Runtime& runtime = world.Runtime();
    std::vector<std::string> icons;
    // The icons are taken from the resources by their prefix, so a newly added one is measured
    // without a change here. The list below only demands that certain names exist; further icons
    // are allowed.
    for (const std::string& name : runtime.GetResources().Names(Engine::ResourceKind::Picture)) {
        if (name.rfind("ui/common/icon_", 0) == 0) {
            icons.push_back(name);
        }
    }
    // The screens' and the level's controls all draw from this one set.
    for (const char* wanted : {"next", "retry", "replay", "skip", "close", "home", "globe", "sound_on", "sound_off",
                               "music_on", "music_off", "vibration_on", "vibration_off", "hint", "settings", "trophy",
                               "ad"}) {
        EXPECT_NE(std::find(icons.begin(), icons.end(), std::string("ui/common/icon_") + wanted), icons.end()) << wanted;
    }
    Engine::GameObject& canvasObject = *runtime.CreateObject("Sheet");
    canvasObject.AddComponent<Engine::UI::Canvas>();
    canvasObject.AddComponent<Engine::UI::CanvasScaler>();
    std::vector<Engine::UI::Image*> glyphs;
    for (std::size_t i = 0; i < icons.size(); ++i) {
        Engine::GameObject& chip = *runtime.CreateObject("Chip" + std::to_string(i), &canvasObject);
        auto& rect = Engine::UI::RectTransform::Of(chip);
        rect.SetSizeDelta({180, 180});
        // Five chips to a row: icon 7 is in column 2 of row 1, at x = -400 + 400 = 0 and y = 700 -
        // 220 = 480. Chips of 180 at steps of 200 and 220 do not overlap.
        rect.SetAnchoredPosition({-400.0f + 200.0f * static_cast<float>(i % 5), 700.0f - 220.0f * static_cast<float>(i / 5)});
        chip.AddComponent<Engine::UI::Image>().SetPicture("ui/common/button_round_blue");
        Engine::GameObject& glyph = *runtime.CreateObject("Icon", &chip);
        Engine::UI::RectTransform::Of(glyph).SetSizeDelta({100, 100});
        auto& image = glyph.AddComponent<Engine::UI::Image>();
        image.SetPicture(icons[i]);
        // Kept in the order of icons, so one index finds both the image and its name.
        glyphs.push_back(&image);
    }
    world.Frames(2);
    world.Screenshot("IconSet");
    for (std::size_t i = 0; i < icons.size(); ++i) {
        Engine::Render::FrameImage with = world.Frame();
        glyphs[i]->SetAlpha(0);
        world.Frames(1);
        Engine::Render::FrameImage without = world.Frame();
        glyphs[i]->SetAlpha(1);
        world.Frames(1);
        std::optional<PixelRect> drawn = AppTest::Difference(with, without);
        ASSERT_TRUE(drawn.has_value()) << icons[i] << " draws nothing";
        PixelRect box = ScreenWorld::ScreenRect(glyphs[i]->GetGameObject());
        EXPECT_TRUE(Inside(*drawn, box)) << icons[i] << " draws outside its box: " << Describe(*drawn);
        // An icon is read at a glance: it fills a good part of its box, not a speck in the middle.
        EXPECT_GE(drawn->width * drawn->height, 0.35f * box.width * box.height) << icons[i];
    }
}

} // namespace
