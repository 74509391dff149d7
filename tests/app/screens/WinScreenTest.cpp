/*
 * Checks the screen shown after a won level: its skin picture and text, the chapter progress bar
 * with its percent label, and the button that leads on. The fixture's Show passes fixed Meadow
 * art, a chosen progress range and an action that counts clicks. It runs no frames, so a test
 * steps the world itself and can look at the state before, during and after the one-second
 * count-up. Other tests feed the screen missing pictures, an empty action or a second Show after
 * Hide, and read the console and the listener counts to see how it coped.
 */
#include "app/screens/ScreenWorld.hpp"

#include "app/screens/WinScreen.hpp"
#include "core/errors/SystemExceptions.hpp"
#include "engine/runtime/Console.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Label.hpp"
#include "engine/ui/PointerSurface.hpp"
#include "engine/ui/ProgressBar.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Engine::PixelRect;
using ScreenTest::ScreenWorld;

// The length of the bar's count-up, so running this many frames brings the animation to its last
// step.
constexpr int kOneSecond = 60;  // frames of 1/60 s
constexpr const char* kPercent = "SafeArea/Panel/Progress/Percent";
constexpr const char* kNextButton = "SafeArea/Panel/NextButton";

/// What the level resolution hands the screen: k of n levels as a float division.
float Progress(int k, int n) { return static_cast<float>(k) / static_cast<float>(n); }

class WinScreenFixture : public testing::Test {
protected:
    // The action adds to nextClicks, which belongs to the fixture and so outlives the test body.
    // Tests that need another skin or action call screen.Show directly.
    void Show(float prev, float now, bool isLastChapter = false, std::string next = "skins/Town/town_level_closed")
    {
        screen.Show("skins/Meadow/MeadowHumanEndScreen", "battle_win_screen_text_Meadow",
                    "skins/Meadow/meadow_level_passed", std::move(next), isLastChapter, prev, now,
                    [this] { ++nextClicks; });
    }
    std::string PercentText() const { return world.Find(kPercent).GetComponent<Engine::UI::Label>()->Text(); }
    // The raw float of the bar. Tests compare it exactly, because its start and its end must be
    // the very values that were passed in.
    float BarValue() const { return screen._chapterProgressSlider->Value(); }

    ScreenWorld world;
    WinScreen& screen = world.Open<WinScreen>("ui/screens/WinScreen");
    int nextClicks = 0;
};

TEST_F(WinScreenFixture, StaysHiddenUntilShownAndThenShowsTheSkinPictureAndTheLocalizedText)
{
    // Opening the screen object must not show it; two frames pass to prove that it does not appear
    // by itself.
    world.Frames(2);
    EXPECT_FALSE(world.Root().ActiveInHierarchy());
    EXPECT_FALSE(screen._unitImage);

    Show(Progress(1, 3), Progress(2, 3));
    world.Frames(1);
    EXPECT_TRUE(world.Root().ActiveInHierarchy());
    ASSERT_TRUE(screen._unitImage);
    EXPECT_EQ(screen._unitImage->Parent(), &world.Find("SafeArea/Panel/SkinPicture"));
    EXPECT_EQ(screen._unitImage->Name(), "MeadowHumanEndScreen");
    EXPECT_EQ(screen._bySkinWinText->Text(), "The farm is safe! Not one zombie got through your fences.");
    EXPECT_EQ(screen._curChapterImage->Picture(), "skins/Meadow/meadow_level_passed");
    EXPECT_EQ(screen._curChapterImage->Rect().Size(), (Engine::Vector2{200, 200})) << "the picture's native size";
    EXPECT_EQ(screen._nextChapterImage->Picture(), "skins/Town/town_level_closed");
    EXPECT_FALSE(world.Shown("SafeArea/Panel/Progress/NoNextChapter"));
    // Comparing with an empty list, where the warning check uses empty(), makes a failure print
    // the messages themselves.
    EXPECT_EQ(world.App().Console().Texts(Engine::LogType::Error), std::vector<std::string>{});
    EXPECT_TRUE(world.App().Console().Texts(Engine::LogType::Warning).empty());
}

// The counts before and after are finished levels out of the chapter's total, and finalText is the
// whole percent rounded down: 2 of 3 is 66.67, so "66%".
struct ProgressCase {
    const char* name;
    int before;
    int after;
    int levels;
    const char* finalText;
};

class WinScreenProgress : public WinScreenFixture, public testing::WithParamInterface<ProgressCase> {};

TEST_P(WinScreenProgress, TheBarCountsUpInOneSecondAndTheLabelEndsAtTheWholePercentOfTheFraction)
{
    const ProgressCase& c = GetParam();
    float prev = Progress(c.before, c.levels);
    float now = Progress(c.after, c.levels);
    Show(prev, now);
    // Read before a frame has run; after the first step the bar would already have left its
    // starting value, except where both values are equal.
    EXPECT_EQ(BarValue(), prev) << "the bar starts at the progress before the level";

    std::vector<int> shown;
    for (int frame = 1; frame <= kOneSecond; ++frame) {
        world.Frames(1);
        std::string text = PercentText();
        ASSERT_FALSE(text.empty()) << "the label is written on every step, frame " << frame;
        ASSERT_EQ(text.back(), '%');
        // Drops the percent sign and keeps the number, so "66%" is stored as 66 for the order
        // check below.
        shown.push_back(std::stoi(text.substr(0, text.size() - 1)));
        // Left out on the last frame, where the bar must have arrived, and for the unchanged case,
        // where it stands on its target from the start.
        if (frame < kOneSecond && prev != now) {
            EXPECT_LT(BarValue(), now) << "the bar is still moving at frame " << frame;
        }
    }
    EXPECT_EQ(BarValue(), now) << "the last step lands on the target exactly";
    EXPECT_EQ(PercentText(), c.finalText);
    // Equal neighbours pass, and they have to: going from 60 to 70 percent in 60 frames repeats
    // whole numbers, and the unchanged case shows 50 throughout.
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << "the label counts up with the bar";
    // The bound is the floored starting percent, for example 1 * 100 / 3 = 33 for the step from
    // one to two of three levels. A label that began from zero would fail.
    EXPECT_GE(shown.front(), c.before * 100 / c.levels) << "the label starts from the progress before the level";

    world.Frames(kOneSecond);
    EXPECT_EQ(PercentText(), c.finalText) << "nothing moves once the animation is over";
}

// The fractions are picked for their rounding. As a float 7/10 is slightly below 0.7, so
// multiplying it by 100 in higher precision and cutting it off would give 69, not 70. 2/3 and 1/16
// must be rounded down, to 66 and 6.
INSTANTIATE_TEST_SUITE_P(
    Cases, WinScreenProgress,
    testing::Values(ProgressCase{"SevenOfTen", 6, 7, 10, "70%"}, ProgressCase{"TwoOfThree", 1, 2, 3, "66%"},
                    ProgressCase{"Unchanged", 5, 5, 10, "50%"}, ProgressCase{"ChapterDone", 15, 16, 16, "100%"},
                    ProgressCase{"FirstOfSixteen", 0, 1, 16, "6%"}, ProgressCase{"ThreeOfFive", 2, 3, 5, "60%"},
                    ProgressCase{"NineteenOfTwentyFive", 18, 19, 25, "76%"},
                    // Interpolated to its end, 1/7 -> 3/7 lands a rounding step below 3/7.
                    ProgressCase{"TwoLevelsAtOnce", 1, 3, 7, "42%"}),
    [](const testing::TestParamInfo<ProgressCase>& param) { return std::string(param.param.name); });

TEST(WinScreenPercent, IsTheFloorOfTheFractionForEveryChapterLength)
{
    // An independent reference: integer arithmetic on k and n, against the float the screen is handed.
    for (int n = 1; n <= 200; ++n) {
        // n starts at 1 because Progress divides by it, and k runs through both ends, so an empty
        // and a finished chapter are covered for each length.
        for (int k = 0; k <= n; ++k) {
            // The reference multiplies before it divides: 100 * 2 / 3 is 66, while 2 / 3 on
            // integers would already be 0.
            ASSERT_EQ(WinScreen::ProgressPercent(Progress(k, n)), 100 * k / n) << k << " of " << n;
        }
    }
    // Guards the other side: whatever allowance is made for float error must not lift 99.9 percent
    // to 100 before the chapter is finished.
    EXPECT_EQ(WinScreen::ProgressPercent(0.999f), 99);
    EXPECT_EQ(WinScreen::ProgressPercent(0.0f), 0);
}

TEST_F(WinScreenFixture, EqualProgressionsStillWriteTheLabelWhileTheBarStands)
{
    // With no distance to cover, an animation could skip its steps altogether, and the label would
    // then stay empty.
    Show(0.5f, 0.5f);
    EXPECT_EQ(PercentText(), "") << "the design value until the first step";
    world.Frames(1);
    EXPECT_EQ(PercentText(), "50%");
    EXPECT_EQ(BarValue(), 0.5f);
}

TEST_F(WinScreenFixture, TheLastChapterShowsItsMarkAndNeverLooksUpTheEmptyPictureName)
{
    // An unknown picture name leaves a console warning, as the next test shows, so the empty
    // warning list below is the sign that the empty name was not looked up.
    Show(Progress(15, 16), 1.0f, true, "");
    world.Frames(kOneSecond);
    EXPECT_TRUE(world.Shown("SafeArea/Panel/Progress/NoNextChapter"));
    EXPECT_EQ(screen._nextChapterImage->Picture(), "ui/common/chapter_slot") << "the design picture stays";
    EXPECT_TRUE(world.App().Console().Texts(Engine::LogType::Warning).empty());
    EXPECT_EQ(world.App().Console().Texts(Engine::LogType::Error), std::vector<std::string>{});
    EXPECT_EQ(PercentText(), "100%");
}

TEST_F(WinScreenFixture, AMissingChapterPictureIsNamedOnTheConsole)
{
    // The chapter is not the last one here, so the name is looked up and fails. The
    // no-next-chapter mark must stay hidden, because it follows the flag and not the failed
    // lookup.
    Show(0.0f, 0.5f, false, "skins/Nowhere/nothing");
    EXPECT_TRUE(world.App().Logged(Engine::LogType::Warning, "skins/Nowhere/nothing"));
    EXPECT_FALSE(world.Shown("SafeArea/Panel/Progress/NoNextChapter"));
}

TEST_F(WinScreenFixture, EachClickOnNextCallsTheActionOnceAndTheDimmedBackgroundKeepsThePointerFromTheBoard)
{
    auto& board = world.Runtime().CreateObject("Board")->AddComponent<Engine::UI::PointerSurface>();
    int boardEvents = 0;
    Engine::SubscriptionSet boardSubscriptions;
    boardSubscriptions += board.PointerDown.Subscribe([&](const Engine::UI::PointerEventData&) { ++boardEvents; });
    boardSubscriptions += board.Click.Subscribe([&](const Engine::UI::PointerEventData&) { ++boardEvents; });

    Show(Progress(1, 3), Progress(2, 3));
    world.Frames(20);
    world.Click(kNextButton);
    EXPECT_EQ(nextClicks, 1);
    world.Click(kNextButton);
    EXPECT_EQ(nextClicks, 2);
    // One click near the screen's corner and one on the text. Neither is on the button, so
    // nextClicks must stay at 2, and neither may fall through to the board.
    world.ClickAt({4, 4});
    world.Click("SafeArea/Panel/WinText");
    EXPECT_EQ(nextClicks, 2);
    EXPECT_EQ(boardEvents, 0);

    // The same corner point is clicked again after Hide. This proves that the board can be hit
    // there, so the earlier count of 0 was due to the screen.
    screen.Hide();
    world.Frames(1);
    world.ClickAt({4, 4});
    EXPECT_EQ(boardEvents, 2) << "with the screen gone the board gets the pointer again";
}

TEST_F(WinScreenFixture, AHeldButtonLooksPressedUntilItIsReleased)
{
    Show(Progress(1, 3), Progress(2, 3));
    world.Frames(20);
    PixelRect rect = ScreenWorld::ScreenRect(world.Find(kNextButton));
    // Left of the caption, on the button's own colour.
    Engine::Render::ScreenPoint probe{rect.x + rect.width * 0.35f, rect.y + rect.height * 0.3f};
    // Adds the three colour channels of one pixel, and reads the frame anew on each call, so the
    // value follows the button's current look.
    auto brightness = [&] {
        Engine::Render::Rgba8 pixel = world.Frame().AtScreenPoint(probe);
        return pixel.r + pixel.g + pixel.b;
    };
    int normal = brightness();
    world.Input().InjectPointerDown({rect.x + rect.width / 2, rect.y + rect.height / 2});
    world.Frames(1);
    // More than 15 percent of the brightness must go: a normal sum of 600 has to fall below 510,
    // so a tiny change in shade is not enough.
    EXPECT_LT(brightness(), normal * 0.85) << "held down, the button darkens";
    world.Input().InjectPointerUp({rect.x + rect.width / 2, rect.y + rect.height / 2});
    world.Frames(1);
    EXPECT_EQ(brightness(), normal);
    // The press and the release at the same point together make one click, so holding the button
    // for a frame must not lose or double the action.
    EXPECT_EQ(nextClicks, 1);
}

TEST_F(WinScreenFixture, HideRemovesTheHandlersAndDestroysTheSkinPicture)
{
    Show(Progress(1, 3), Progress(2, 3));
    world.Frames(5);
    // A reference of the test's own. The screen clears its member on Hide, which alone would not
    // tell whether the object was destroyed or merely forgotten.
    Engine::ObjectRef picture = screen._unitImage;
    ASSERT_TRUE(picture);
    ASSERT_EQ(screen._nextLevelButton->ListenerCount(), 1u);

    screen.Hide();
    // The checks wait one frame after Hide, so the removal of the picture has a frame in which to
    // finish.
    world.Frames(1);
    EXPECT_FALSE(world.Root().ActiveInHierarchy());
    EXPECT_FALSE(screen._unitImage);
    EXPECT_FALSE(picture) << "the picture object is destroyed";
    EXPECT_TRUE(world.Find("SafeArea/Panel/SkinPicture").Children().empty());
    EXPECT_EQ(screen._nextLevelButton->ListenerCount(), 0u);

    // Shown again, the button calls the new action once per click, not the old one.
    int again = 0;
    // Uses a different action from the first Show. A handler left behind would raise nextClicks as
    // well, which is still 0 because the button was not clicked before Hide.
    screen.Show("skins/Town/TownHumanEndScreen", "battle_win_screen_text_Town", "skins/Town/town_level_passed",
                "skins/Graveyard/graveyard_level_closed", false, 0.25f, 0.5f, [&] { ++again; });
    world.Frames(20);
    world.Click(kNextButton);
    EXPECT_EQ(again, 1);
    EXPECT_EQ(nextClicks, 0);
}

TEST_F(WinScreenFixture, AMissingActionIsRefusedBeforeAnythingShows)
{
    // Written as try and catch, not as a throw macro, so that the name of the refused parameter
    // can be read from the exception. FAIL leaves the test if nothing is thrown.
    try {
        screen.Show("skins/Meadow/MeadowHumanEndScreen", "battle_win_screen_text_Meadow",
                    "skins/Meadow/meadow_level_passed", "", true, 0.5f, 0.5f, {});
        FAIL() << "an empty next-level action was taken";
    } catch (const Quillhaven::QuillCore::ArgumentNullException& error) {
        EXPECT_EQ(error.ParamName(), "nextLevelAction");
    }
    // The refusal must come before any change: a check made halfway would leave a visible screen
    // whose button has nothing to call.
    EXPECT_FALSE(world.Root().ActiveInHierarchy());
    EXPECT_FALSE(screen._unitImage);
}

TEST_F(WinScreenFixture, AnUnknownSkinPictureIsReportedAndTheRestOfTheScreenStillShows)
{
    // A good skin is shown first, so the empty _unitImage further down also proves that the
    // earlier picture is not left standing in for the unknown one.
    Show(0.0f, 0.5f);
    screen.Hide();
    world.Frames(1);
    screen.Show("skins/Nowhere/NoEndScreen", "battle_win_screen_text_Meadow", "skins/Meadow/meadow_level_passed",
                "skins/Town/town_level_closed", false, 0.0f, 0.5f, [this] { ++nextClicks; });
    world.Frames(kOneSecond);
    EXPECT_FALSE(screen._unitImage);
    EXPECT_TRUE(world.App().Logged(Engine::LogType::Error, "skins/Nowhere/NoEndScreen"));
    EXPECT_EQ(PercentText(), "50%");
    world.Click(kNextButton);
    EXPECT_EQ(nextClicks, 1);
}

} // namespace
