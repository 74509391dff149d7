/*
 * Plays the intro and bush tutorials on small boards and checks their timing, their highlights and
 * which lines they let the player draw. A LevelSet names the level that a tutorial belongs to, and
 * the tests let simulated seconds pass, press the next button and draw lines in grid coordinates.
 * While a tutorial step runs, an input blocker covers the board; the line tests therefore have to
 * get past the steps first. Waits are a little longer or shorter than the nominal times, so that a
 * check falls clearly on one side of a change.
 */
#include "LevelWorld.hpp"

#include "app/scenes/GameLogic.hpp"
#include "engine/render/Camera.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Label.hpp"
#include "engine/ui/RectTransform.hpp"
#include "game/board/Utils.hpp"
#include "game/level/IntroTutorial.hpp"

#include <gtest/gtest.h>

using AppTest::Level;
using AppTest::LevelSet;
using AppTest::LevelWorld;

namespace {

constexpr const char* kNext = "IntroTutorial/InputBlocker/NextButton";

// The intro level: a zombie above a fence with a gap from column 10 to 22, a human below, two short walls
// low on the left (columns 9 and 15) and two high up inside the columns 12 and 18, with two lines to draw.
nlohmann::json IntroLevel(const std::string& id)
{
    // A unit is x, y and a flag, 1 for the zombie and 0 for the human. Larger y is higher on the
    // board.
    return Level(id, 2, {{16, 32, 1}, {16, 14, 0}},
                 {{0, 18, 10, 18}, {22, 18, 33, 18}, {9, 4, 9, 12}, {15, 4, 15, 12}, {12, 24, 12, 30}, {18, 24, 18, 30}},
                 {{10, 18, 22, 18}});
}

LevelSet IntroSet()
{
    // Both levels have the same layout and only the first is named as the tutorial's level.
    // Playing index 1 thus shows the same board without the tutorial.
    LevelSet set{{IntroLevel("intro"), IntroLevel("after")}};
    set.introTutorialLevelId = "intro";
    return set;
}

float AlphaOf(LevelWorld& world, const std::string& name)
{
    // A missing object or image gives -1, which lies near neither 0 nor 0.6, so a wrong name fails
    // the check instead of passing as faded out.
    Engine::GameObject* object = world.Runtime().FindObject(name).Get();
    auto* image = object != nullptr ? object->GetComponent<Engine::UI::Image>() : nullptr;
    return image != nullptr ? image->Alpha() : -1;
}

bool Blocked(LevelWorld& world) { return world.Shown("IntroTutorial/InputBlocker"); }

// The three waits of a round make 7.05 seconds: one to fade in, five shown, one to fade out, and a
// small margin. After four rounds the text follows and the blocker goes away.
TEST(IntroTutorial, FourStepsOfSevenSecondsThenTheTextThenTheTipTenSecondsLater)
{
    LevelWorld world(IntroSet());
    EXPECT_TRUE(Blocked(world));
    const char* spots[] = {"HumanSpot", "ZombieSpot", "CounterSpot", "TipSpot"};
    for (int step = 0; step < 4; ++step) {
        SCOPED_TRACE(spots[step]);
        world.Seconds(1.05);  // faded in
        EXPECT_NEAR(AlphaOf(world, spots[step]), 0.6f, 0.01f);
        world.Seconds(4.8);  // still shown just before its five seconds are over
        EXPECT_NEAR(AlphaOf(world, spots[step]), 0.6f, 0.01f);
        world.Seconds(1.2);  // faded out
        EXPECT_NEAR(AlphaOf(world, spots[step]), 0.0f, 0.01f);
        EXPECT_TRUE(Blocked(world));
    }
    world.Seconds(1.05);
    auto* text = world.Runtime().FindObject("Explanation")->GetComponent<Engine::UI::Label>();
    EXPECT_NEAR(text->Alpha(), 1.0f, 0.01f);
    EXPECT_FALSE(Blocked(world));
    // The two waits, 9.8 and then 0.3 seconds, put one check before the ten-second mark and one
    // after it.
    world.Seconds(9.8);
    EXPECT_FALSE(world.Logic().TipShowed());
    world.Seconds(0.3);
    EXPECT_TRUE(world.Logic().TipShowed());
}

// The first press reaches the button but has no effect, so the highlight is still at full strength
// 2.5 seconds into the step. The second cuts the five seconds short, and the next highlight
// follows after the usual fade.
TEST(IntroTutorial, APressEndsAStepOnlyAfterItsFadeIn)
{
    LevelWorld world(IntroSet());
    world.Seconds(0.5);
    ASSERT_TRUE(world.Press(kNext));  // during the fade-in: forgotten
    world.Seconds(2.0);
    EXPECT_NEAR(AlphaOf(world, "HumanSpot"), 0.6f, 0.01f);
    ASSERT_TRUE(world.Press(kNext));  // now the fade-out starts at once
    world.Seconds(1.05);
    EXPECT_NEAR(AlphaOf(world, "HumanSpot"), 0.0f, 0.01f);
    world.Seconds(1.05);
    EXPECT_NEAR(AlphaOf(world, "ZombieSpot"), 0.6f, 0.01f);
}

TEST(IntroTutorial, HighlightsSitTwoRowsAboveTheUnitsAsTheyAreDrawn)
{
    LevelWorld world(IntroSet());
    world.Frames(2);
    auto* canvas = world.Runtime().FindObject("IntroTutorial")->GetComponent<Engine::UI::Canvas>();
    Engine::Render::Camera* camera = Engine::Render::Camera::Main(world.Runtime());
    const Engine::ScreenInfo& screen = world.Runtime().GetDevice().Screen();
    for (auto [name, x, y] : {std::tuple{"ZombieSpot", 16, 32}, std::tuple{"HumanSpot", 16, 14}}) {
        // The expected place is worked out along the drawing path: two rows above the unit in the
        // grid, then world position, perspective correction and screen point.
        const Engine::Vector3 shown =
            Utils::CorrectPerspectiveForObjectWorldPosition(Utils::ConvertGridPositionToWorldPosition(x, y + 2));
        const Engine::Render::ScreenPoint point = camera->WorldToScreenPoint(shown);
        // Screen pixels are scaled to canvas units, because the anchored position is measured in
        // those. On a canvas twice as wide as the screen, pixel 100 becomes 200.
        const Engine::Vector2 expected{point.x * canvas->Size().x / static_cast<float>(screen.width),
                                       point.y * canvas->Size().y / static_cast<float>(screen.height)};
        Engine::Vector2 at = Engine::UI::RectTransform::Of(*world.Runtime().FindObject(name)).AnchoredPosition();
        EXPECT_NEAR(at.x, expected.x, 0.5f) << name;
        EXPECT_NEAR(at.y, expected.y, 0.5f) << name;
    }
}

/// Presses through the four steps and waits for the text: the board is free from then on.
void PressThrough(LevelWorld& world)
{
    // Each round waits for the fade-in, since an earlier press would be ignored, and then for the
    // fade-out. A failed assertion here leaves only this helper, not the test that called it.
    for (int step = 0; step < 4; ++step) {
        world.Seconds(1.05);
        ASSERT_TRUE(world.Press(kNext)) << step;
        world.Seconds(1.05);
    }
    world.Seconds(1.05);
    ASSERT_FALSE(Blocked(world));
}

TEST(IntroTutorial, OnlyLinesWithinTheMiddleColumnsCountAndTheFirstOneCancelsTheTip)
{
    LevelWorld world(IntroSet());
    PressThrough(world);
    GameLogic& logic = world.Logic();
    world.Line({9, 8}, {15, 8});  // starts in column 9: removed, costs nothing, leaves the tip pending
    world.Frames(1);
    EXPECT_TRUE(logic.Lines().empty());
    EXPECT_EQ(logic.AwailableLinesCount(), 2);
    world.Line({12, 27}, {18, 27});  // within 10..22: kept, and the tip is off
    EXPECT_EQ(logic.Lines().size(), 1u);
    // Longer than the ten seconds after which a pending tip would have appeared.
    world.Seconds(12);
    EXPECT_FALSE(logic.TipShowed());
    EXPECT_EQ(logic.LevelResult(), GameLogic::Result::Playing);
}

// The counterpart of the test above: the same refused line, with no accepted one after it, and the
// tip still comes.
TEST(IntroTutorial, ALineRefusedByTheColumnsLeavesTheTipPending)
{
    LevelWorld world(IntroSet());
    PressThrough(world);
    world.Line({9, 8}, {15, 8});
    world.Seconds(10.2);
    EXPECT_TRUE(world.Logic().TipShowed());
}

TEST(IntroTutorial, OtherLevelsAcceptEveryLineAndShowNoTutorial)
{
    LevelWorld world(IntroSet(), 1);
    EXPECT_FALSE(Blocked(world));
    EXPECT_FALSE(world.Shown("IntroTutorial"));
    // The intro level removes this very line for starting in column 9; here it stays.
    world.Line({9, 8}, {15, 8});
    EXPECT_EQ(world.Logic().Lines().size(), 1u);
}

TEST(BushTutorial, OneHighlightOnTheFirstBushThenItHidesItself)
{
    nlohmann::json level = IntroLevel("bushes");
    // The extra braces make HiddenUnits an array holding one object. UncoverLineNum is 1, so the
    // single line drawn at the end is enough to open the bushes.
    level["UnitsInBushsFeatureConfig"] = {{"HiddenUnits", {{{"X", 25}, {"Y", 8}, {"Zombie", true}}}}, {"UncoverLineNum", 1}};
    LevelSet set{{level}};
    set.bushTutorialLevelId = "bushes";
    LevelWorld world(set);
    EXPECT_TRUE(world.Shown("BushTutorial/InputBlocker"));
    world.Seconds(1.05);
    EXPECT_NEAR(AlphaOf(world, "BushSpot"), 0.6f, 0.01f);
    // Together with the fade-in wait this makes 7.05 seconds, one full step, after which the whole
    // tutorial object is hidden and not just its blocker.
    world.Seconds(6.0);
    EXPECT_FALSE(world.Shown("BushTutorial"));
    // The board is free again: a line is drawn and opens the bushes.
    world.Line({12, 27}, {18, 27});
    EXPECT_EQ(world.Logic().Lines().size(), 1u);
}

} // namespace
