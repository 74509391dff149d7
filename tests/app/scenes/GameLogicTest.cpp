/*
 * Plays small hand-made levels through a running game world and checks what the level logic does
 * with them: lines counted, win or loss decided, screens shown, progress stored and reports sent.
 * A test builds a LevelWorld from level JSON, draws lines or presses buttons and keys, lets frames
 * or seconds pass, then reads the logic, the scene objects, the stored preferences or the reported
 * events. Time matters throughout, because screens and animations follow a line after a delay, so
 * many checks sit just before and just after the expected moment. Reports arrive in parallel, so a
 * test waits for them before reading them.
 */
#include "LevelWorld.hpp"

#include "app/scenes/GameLogic.hpp"
#include "engine/animation/Animator.hpp"
#include "engine/platform/advertising/AdvertisingSdk.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/ui/InputSystem.hpp"
#include "engine/ui/Label.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/render/Camera.hpp"
#include "game/board/Unit.hpp"
#include "game/board/UnitInBush.hpp"
#include "game/level/CrossLine.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "game/board/Utils.hpp"

#include <gtest/gtest.h>

using AppTest::Level;
using AppTest::LevelSet;
using AppTest::LevelWorld;

namespace {

// Names of scene objects, looked up with Shown(); the third constant is a log text whose
// occurrences are counted to tell whether an advert was asked for.
constexpr const char* kWinScreen = "WinScreen";
constexpr const char* kGameOverScreen = "GameOverScreen";
constexpr const char* kAdvertShown = "AdsManager show ads";

// A zombie above a fence of two walls with a gap from column 12 to 20, a human below it, and two short
// walls up left between which a line can be drawn that cuts nothing off.
const std::vector<std::array<int, 4>> kGapWalls = {{0, 18, 12, 18}, {20, 18, 33, 18}, {3, 22, 3, 28}, {8, 22, 8, 28}};
// The line that wins: it joins the inner ends of the two fence walls at height 18, which closes
// the gap of eight cells and parts the zombie from the human.
const GridPoint kGapFrom{12, 18};
const GridPoint kGapTo{20, 18};
// The line that uses up a move and changes nothing: it joins the two short walls at x 3 and x 8 at
// height 25, halfway up their span of 22 to 28, so the gap in the fence stays open.
const GridPoint kUselessFrom{3, 25};
const GridPoint kUselessTo{8, 25};

// Units are given as x, y and a zombie flag, so the zombie stands at (16, 30) and the human at
// (16, 6), both in the columns of the gap. The last argument is the tip, which is the same line as
// kGapFrom to kGapTo. With one line allowed the useless line loses the level; with two it leaves
// it in play.
nlohmann::json GapLevel(const std::string& id, int lines)
{
    return Level(id, lines, {{16, 30, 1}, {16, 6, 0}}, kGapWalls, {{12, 18, 20, 18}});
}

/// Three gap levels in one chapter; the tutorials run in none of them.
LevelSet ThreeGapLevels()
{
    // The outer braces hold the chapters and the inner ones the levels of a chapter, so this is
    // one chapter with the level indexes 0, 1 and 2.
    return {{GapLevel("first", 2), GapLevel("second", 2), GapLevel("third", 2)}};
}

/// The first progression report with the reason (events travel in parallel, so their order may vary).
nlohmann::json ProgressionFor(LevelWorld& world, const std::string& reason)
{
    // The slash is part of the key: a plain string is taken as a key name and not as a JSON
    // pointer. An event without a reason reads as an empty text and is passed over.
    for (const nlohmann::json& event : world.Progressions()) {
        if (event.value("reason/td32", "") == reason) {
            return event;
        }
    }
    // ASSERT macros need a function that returns void, so the failure is recorded here without
    // stopping the test and a null value goes back to the caller.
    ADD_FAILURE() << "no progression report with the reason " << reason;
    return {};
}

// Gives the name of the animation that the unit's body plays. A missing body, animator or
// animation yields an empty text, so a comparison with "win" or "lose" fails with a readable
// message instead of a crash.
std::string AnimationOf(Unit& unit)
{
    Engine::GameObject* body = unit.GetGameObject().FindByPath("View/Body");
    auto* animator = body != nullptr ? body->GetComponent<Engine::Animation::Animator>() : nullptr;
    return animator != nullptr && animator->CurrentAnimation() != nullptr ? animator->CurrentAnimation()->name : "";
}

TEST(GameLogic, BuildsTheLevelToPlayAndReportsItsStart)
{
    // The numbers are the stored index of the level to play and then that of the furthest level
    // reached. Index 1 is played here although index 2 is open, so the level built has to be
    // "second".
    LevelWorld world(ThreeGapLevels(), 1, 2);
    GameLogic& logic = world.Logic();
    EXPECT_EQ(logic.CurLevelId(), "second");
    EXPECT_EQ(logic.AwailableLinesCount(), 2);
    EXPECT_EQ(world.Runtime().FindObjectsOfType<Unit>().size(), 2u);
    ASSERT_NE(logic.PathChecker(), nullptr);
    EXPECT_TRUE(logic.PathChecker()->pathsResult.front().hasPath());
    EXPECT_EQ(logic.LevelResult(), GameLogic::Result::Playing);

    // The report travels in parallel with the game, so it has to have arrived before front() may
    // be called on the list.
    ASSERT_TRUE(world.World().WaitForEvent("user_progression"));
    const nlohmann::json start = world.Progressions().front();
    EXPECT_EQ(start["reason/td32"], "level_start");
    EXPECT_EQ(start["playing_level_name/td32"], "second");
    EXPECT_EQ(start["blocks_used/ui64"], 0);
}

TEST(GameLogic, AKeptLineIsCountedWithAPulseOfTheCounter)
{
    // Without indexes both the level to play and the furthest level are the first one, which
    // allows two lines.
    LevelWorld world(ThreeGapLevels());
    auto* counter = world.Runtime().FindObject("Count")->GetComponent<Engine::UI::Label>();
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->Text(), "2");

    world.Line(kUselessFrom, kUselessTo);
    GameLogic& logic = world.Logic();
    ASSERT_EQ(logic.Lines().size(), 1u);
    // The logic counts the line at once, 2 to 1, while the label still shows the old number until
    // the pulse reaches its peak. The two are therefore checked apart.
    EXPECT_EQ(logic.AwailableLinesCount(), 1);
    EXPECT_EQ(logic.LinesUsed(), 1);
    // The new number shows at the peak of the pulse, half a second after the line.
    world.Seconds(0.35);
    EXPECT_EQ(counter->Text(), "2");
    EXPECT_GT(counter->GetTransform().LocalScale().x, 1.1f);
    Engine::GameObject* rollout = world.Runtime().FindObject("FenceRollout").Get();
    ASSERT_NE(rollout, nullptr);
    EXPECT_TRUE(rollout->ActiveSelf());
    // 0.35 + 0.2 = 0.55 s after the line, just past the half second at which the number changes.
    world.Seconds(0.2);
    EXPECT_EQ(counter->Text(), "1");
    // At 1.15 s the pulse is over: the scale is back to exactly 1 and the fence's rollout object
    // is switched off again.
    world.Seconds(0.6);
    EXPECT_FLOAT_EQ(counter->GetTransform().LocalScale().x, 1.0f);
    EXPECT_FALSE(rollout->ActiveSelf());
    EXPECT_EQ(logic.LevelResult(), GameLogic::Result::Playing);
}

TEST(GameLogic, CuttingEveryZombieOffWinsAndTheVictoryScreenFollowsTwoSecondsLater)
{
    LevelWorld world(ThreeGapLevels());
    world.Line(kGapFrom, kGapTo);
    // The outcome is read one frame after the line, before any of the two seconds that the screen
    // waits.
    world.Frames(1);
    GameLogic& logic = world.Logic();
    EXPECT_EQ(logic.LevelResult(), GameLogic::Result::Won);
    EXPECT_EQ(logic.AwailableLinesCount(), 1);  // the spare line is never used
    for (Unit* unit : world.Runtime().FindObjectsOfType<Unit>()) {
        // On a victory the roles are turned round: humans play "win" and zombies "lose". The
        // unit's name is added to the message because the loop checks both units.
        EXPECT_EQ(AnimationOf(*unit), unit->Zombie() ? "lose" : "win") << unit->GetGameObject().Name();
    }
    // Together with the frame above this stays just short of two seconds, and the next 0.15 s
    // carries it past them, so the delay is pinned from both sides.
    world.Seconds(1.9);
    EXPECT_FALSE(world.Shown(kWinScreen));
    world.Seconds(0.15);
    EXPECT_TRUE(world.Shown(kWinScreen));
    // Drawing is over: a further drag makes no line.
    world.Line(kUselessFrom, kUselessTo);
    EXPECT_EQ(logic.Lines().size(), 1u);
}

TEST(GameLogic, UsingTheLastLineWhileAZombieGetsThroughLosesAndTheDefeatScreenFollowsThreeSecondsLater)
{
    // A single line is allowed, so the useless one is also the last. The gap is still open at that
    // point, which makes the level lost and sends the zombie walking.
    LevelWorld world(LevelSet{{GapLevel("only", 1)}});
    world.Line(kUselessFrom, kUselessTo);
    world.Frames(1);
    GameLogic& logic = world.Logic();
    EXPECT_EQ(logic.LevelResult(), GameLogic::Result::Lost);
    EXPECT_EQ(logic.WalkingZombies(), 1);
    for (Unit* unit : world.Runtime().FindObjectsOfType<Unit>()) {
        EXPECT_EQ(AnimationOf(*unit), unit->Zombie() ? "win" : "lose") << unit->GetGameObject().Name();
    }
    // The same bracket as for the victory, around three seconds: nothing at about 2.9 s, the
    // screen at about 3.05 s.
    world.Seconds(2.9);
    EXPECT_FALSE(world.Shown(kGameOverScreen));
    world.Seconds(0.15);
    EXPECT_TRUE(world.Shown(kGameOverScreen));
    EXPECT_TRUE(world.Shown("GameOverScreen/SafeArea/Panel/SkipButton"));
}

TEST(GameLogic, ALevelWithoutPairsIsWonAtOnce)
{
    // With two humans and no zombie there is no pair to separate. The result is already there
    // after the level is built, with no line drawn and no frame run by the test.
    LevelWorld world(LevelSet{{Level("humans_only", 2, {{16, 6, 0}, {20, 6, 0}}, kGapWalls)}});
    EXPECT_EQ(world.Logic().LevelResult(), GameLogic::Result::Won);
}

TEST(GameLogic, OnlyTheFirstZombieOfAHumanWalksAndEachZombieWalksOnce)
{
    // Two zombies reach one human, and one zombie two humans: the first pair with a free zombie and a free
    // human walks, in the order of the pairs.
    LevelWorld world(LevelSet{{Level("crowd", 1, {{5, 30, 1}, {25, 30, 1}, {16, 6, 0}}, kGapWalls)}});
    // The one allowed line is spent without closing the gap, which loses the level and starts the
    // walking.
    world.Line(kUselessFrom, kUselessTo);
    world.Frames(1);
    EXPECT_EQ(world.Logic().WalkingZombies(), 1);

    // The reverse case: one zombie can reach two humans but walks to one of them. Both humans
    // still play "lose", so the animation does not depend on being the one walked to.
    LevelWorld second(LevelSet{{Level("greedy", 1, {{16, 30, 1}, {5, 6, 0}, {25, 6, 0}}, kGapWalls)}});
    second.Line(kUselessFrom, kUselessTo);
    second.Frames(1);
    EXPECT_EQ(second.Logic().WalkingZombies(), 1);
    for (Unit* unit : second.Runtime().FindObjectsOfType<Unit>()) {
        EXPECT_EQ(AnimationOf(*unit), unit->Zombie() ? "win" : "lose") << unit->GetGameObject().Name();
    }
}

TEST(GameLogic, AZombieWalksItsPathPointByPointAndStopsBeforeTheHuman)
{
    // The walk of the jump points (0,0) -> (3,3) -> (3,6): two segments of 0.2 s, then the points (0,0) to
    // (3,5), each reached in the human skin's move time.
    LevelWorld world(LevelSet{{Level("walk", 1, {{0, 0, 1}, {3, 6, 0}}, {{10, 10, 20, 10}})}});
    // The logic's routine is started by hand below, so neither a line nor a lost level is needed
    // to see a zombie walk.
    GameLogic& logic = world.Logic();
    Unit* zombie = nullptr;
    Unit* human = nullptr;
    // The level holds one unit of each kind, so each pointer is set once, whatever order the units
    // are found in.
    for (Unit* unit : world.Runtime().FindObjectsOfType<Unit>()) {
        (unit->Zombie() ? zombie : human) = unit;
    }
    ASSERT_TRUE(zombie != nullptr && human != nullptr);
    PathCheckUnitsPair pair(zombie, human);
    // The path is written by hand, so the walk is tested apart from the search. It holds only the
    // turning points: three diagonal steps to (3, 3), then three straight ones to (3, 6), where
    // the human stands.
    pair.Path = std::vector<GridPoint>{{0, 0}, {3, 3}, {3, 6}};
    const double moveSpeed = 0.2;  // the meadow human's
    Engine::GameObject& view = *zombie->_view;
    // Where a unit on this grid point is drawn: the grid position is turned into a world position
    // and then corrected for perspective, in that order.
    auto shownAt = [](int x, int y) {
        return Utils::CorrectPerspectiveForObjectWorldPosition(Utils::ConvertGridPositionToWorldPosition(x, y));
    };
    // The segments of the path are added as children of "Tips", so the number before the walk is
    // kept and the growth is compared with it.
    const std::size_t segmentsBefore = world.Runtime().FindObject("Tips")->Children().size();
    logic.StartRoutine(logic.MoveZombieToHuman(pair));
    // Two segments of 0.2 s each. The walk itself begins after them, so the steps below are timed
    // from here.
    world.Seconds(0.4);
    EXPECT_EQ(world.Runtime().FindObject("Tips")->Children().size(), segmentsBefore + 2);
    // The cells between the turning points, filled in one by one. The human's cell (3, 6) is left
    // out because the walk ends one cell short of it.
    const std::vector<GridPoint> visited = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {3, 4}, {3, 5}};
    for (const GridPoint& point : visited) {
        // One move time passes before each check, so (0, 0) is read 0.6 s after the start, (1, 1)
        // at 0.8 s and (3, 5) at 1.6 s. A change in the step time shows up as a growing distance.
        world.Seconds(moveSpeed);
        const Engine::Vector3 at = view.GetTransform().Position();
        const Engine::Vector3 expected = shownAt(point.x, point.y);
        EXPECT_NEAR(at.x, expected.x, 0.02) << point.x << "," << point.y;
        EXPECT_NEAR(at.y, expected.y, 0.02) << point.x << "," << point.y;
    }
    world.Seconds(1);
    const Engine::Vector3 rest = view.GetTransform().Position();
    EXPECT_NEAR(rest.y, shownAt(3, 5).y, 0.02);  // never enters the human's own point
}

TEST(GameLogic, TheTipShowsOnceAndAsksForAnAdvertOutsideTutorialLevels)
{
    LevelWorld world(ThreeGapLevels());
    // The log is compared with its count before the press, so adverts logged earlier do not
    // disturb the check.
    const std::size_t before = world.World().CountLogged(Engine::LogType::Log, kAdvertShown);
    ASSERT_TRUE(world.Press("HUD/SafeArea/BottomBar/HintButton"));
    GameLogic& logic = world.Logic();
    EXPECT_TRUE(logic.TipShowed());
    EXPECT_EQ(world.World().CountLogged(Engine::LogType::Log, kAdvertShown), before + 1);
    EXPECT_EQ(world.World().Ads().Showing()->placement, "Game_Screen_Hint_Button");
    // The advert is closed before time runs on, and the tip's picture is measured after that.
    world.World().Ads().CloseAdvert();
    Engine::GameObject& tips = *world.Runtime().FindObject("Tips");
    ASSERT_EQ(tips.Children().size(), 1u);
    world.Seconds(2.1);
    auto* picture = tips.Children().front()->GetComponentInChildren<Engine::Render::SpriteRenderer>();
    EXPECT_NEAR(picture->Size().x, 8 * 0.25f, 0.01f);  // (12,18) to (20,18), eight cells long

    // A second request adds neither a picture nor an advert. The button is left out here and the
    // logic is asked directly.
    logic.ShowTip();
    world.Frames(1);
    EXPECT_EQ(tips.Children().size(), 1u);
    EXPECT_EQ(world.World().CountLogged(Engine::LogType::Log, kAdvertShown), before + 1);

    // This level's id makes IsTutoriaAvalible() true, and the tip is then given without an advert.
    LevelWorld tutorial(LevelSet{{GapLevel("meadow_tutor_x", 1)}});
    const std::size_t tutorialBefore = tutorial.World().CountLogged(Engine::LogType::Log, kAdvertShown);
    tutorial.Logic().ShowTip();
    tutorial.Frames(1);
    EXPECT_TRUE(tutorial.Logic().IsTutoriaAvalible());
    EXPECT_EQ(tutorial.World().CountLogged(Engine::LogType::Log, kAdvertShown), tutorialBefore);
}

TEST(GameLogic, NextAfterTheFurthestLevelMovesBothIndexesAndReportsTheNewFurthest)
{
    LevelWorld world(ThreeGapLevels());
    world.Line(kGapFrom, kGapTo);
    // The victory screen comes two seconds after the winning line, so its button can be pressed
    // only after that.
    world.Seconds(2.1);
    ASSERT_TRUE(world.Press("WinScreen/SafeArea/Panel/NextButton"));
    world.Frames(1);
    EXPECT_EQ(world.Pref("CurLevelIdx"), 1);
    EXPECT_EQ(world.Pref("LevelIdxToPlay"), 1);
    EXPECT_EQ(world.Logic().CurLevelId(), "second");
    // Three reports are expected: the start of "first", its completion and the start of "second".
    // Their order is open, so the completion is picked out by its reason.
    ASSERT_TRUE(world.World().WaitForEvent("user_progression", 3));
    const nlohmann::json complete = ProgressionFor(world, "level_complete");
    EXPECT_EQ(complete["playing_level_name/td32"], "first");
    EXPECT_EQ(complete["blocks_used/ui64"], 1);
    // The name is that of the level just finished, but the number belongs to the furthest level
    // after the move: index 0 became 1, sent as 1 + 1 = 2.
    EXPECT_EQ(complete["playing_level_id/ui64"], 2);  // the new furthest level, sent one-based
}

TEST(GameLogic, NextAfterAnOlderLevelMovesOnlyTheLevelToPlay)
{
    // Level 0 is played while level 2 is already open, so only the level to play moves, from 0 to
    // 1, and the furthest level must not fall back.
    LevelWorld world(ThreeGapLevels(), 0, 2);
    world.Line(kGapFrom, kGapTo);
    world.Seconds(2.1);
    world.Logic().NextLevel();
    world.Frames(1);
    EXPECT_EQ(world.Pref("CurLevelIdx"), 2);
    EXPECT_EQ(world.Pref("LevelIdxToPlay"), 1);
}

TEST(GameLogic, NextAfterTheLastLevelOfTheGameGoesToTheLobbyAndChangesNothing)
{
    LevelWorld world(ThreeGapLevels(), 2, 2);
    world.Line(kGapFrom, kGapTo);
    world.Seconds(2.1);
    // The start report is awaited first, so that the count of one at the end cannot be met by a
    // start still under way.
    ASSERT_TRUE(world.World().WaitForEvent("user_progression", 1));
    world.Logic().NextLevel();
    world.Frames(2);
    EXPECT_EQ(world.Runtime().ActiveSceneName(), "LobbyScene");
    EXPECT_EQ(world.Pref("CurLevelIdx"), 2);
    EXPECT_EQ(world.Pref("LevelIdxToPlay"), 2);
    // Thirty more frames give a wrongly sent report the time to turn up before the count is taken.
    world.Frames(30);
    EXPECT_EQ(world.Progressions().size(), 1u);  // only the start
}

TEST(GameLogic, ReplayAndRetryReportTheLinesUsedAndPlayTheSameLevelAgain)
{
    LevelWorld world(ThreeGapLevels(), 1, 1);
    // Two lines are allowed, so one useless line leaves the level in play and the replay button is
    // used in the middle of it.
    world.Line(kUselessFrom, kUselessTo);
    ASSERT_TRUE(world.Press("HUD/SafeArea/BottomBar/ReplayButton"));
    world.Frames(1);
    EXPECT_EQ(world.Logic().CurLevelId(), "second");
    EXPECT_EQ(world.Logic().LinesUsed(), 0);
    // The start, the replay and the start of the level played again. The replay report carries the
    // one line drawn before the counter went back to 0.
    ASSERT_TRUE(world.World().WaitForEvent("user_progression", 3));
    const nlohmann::json replay = ProgressionFor(world, "level_replay");
    EXPECT_EQ(replay["blocks_used/ui64"], 1);
    EXPECT_EQ(world.Pref("LevelIdxToPlay"), 1);

    // The second half takes the other way back into the same level: a defeat, the screen after
    // three seconds, and its retry button, which gives the single line back.
    LevelWorld lost(LevelSet{{GapLevel("only", 1)}});
    lost.Line(kUselessFrom, kUselessTo);
    lost.Seconds(3.1);
    ASSERT_TRUE(lost.Press("GameOverScreen/SafeArea/Panel/RetryButton"));
    lost.Frames(1);
    EXPECT_EQ(lost.Logic().LevelResult(), GameLogic::Result::Playing);
    EXPECT_EQ(lost.Logic().AwailableLinesCount(), 1);
}

TEST(GameLogic, SkipCountsALostLevelAsCompleted)
{
    LevelWorld world(LevelSet{{GapLevel("one", 1), GapLevel("two", 1)}});
    world.Line(kUselessFrom, kUselessTo);
    world.Seconds(3.1);
    // Counted after the defeat screen is up, so an advert logged on the way there does not pass
    // for the one the skip button asks for.
    const std::size_t adverts = world.World().CountLogged(Engine::LogType::Log, kAdvertShown);
    ASSERT_TRUE(world.Press("GameOverScreen/SafeArea/Panel/SkipButton"));
    world.Frames(1);
    EXPECT_TRUE(world.World().Logged(Engine::LogType::Log, "Skip by ads!"));
    EXPECT_GT(world.World().CountLogged(Engine::LogType::Log, kAdvertShown), adverts);
    // The furthest level moves from 0 to 1 as after a victory, although level 0 was lost.
    EXPECT_EQ(world.Pref("CurLevelIdx"), 1);
    EXPECT_EQ(world.Logic().CurLevelId(), "two");
}

TEST(GameLogic, TutorialLevelsHaveNoSkipButton)
{
    LevelWorld world(LevelSet{{GapLevel("tutorial_like_tutor", 1)}});
    world.Line(kUselessFrom, kUselessTo);
    world.Seconds(3.1);
    // The retry button shows that the defeat screen is up, so the missing skip button is not just
    // a screen that has yet to appear.
    EXPECT_TRUE(world.Shown("GameOverScreen/SafeArea/Panel/RetryButton"));
    EXPECT_FALSE(world.Shown("GameOverScreen/SafeArea/Panel/SkipButton"));
}

TEST(GameLogic, BushesOpenRightAfterTheConfiguredLine)
{
    // A zombie in a bush below the fence; the bushes open after the second line.
    nlohmann::json level = Level("bushes", 3, {{16, 30, 1}, {16, 28, 0}},
                                 {{0, 18, 12, 18}, {20, 18, 33, 18}, {3, 22, 3, 28}, {8, 22, 8, 28}, {24, 22, 24, 28},
                                  {29, 22, 29, 28}});
    // The innermost pairs form one object for the hidden unit, and the braces around it make the
    // list that holds it. UncoverLineNum 2 opens the bushes with the second line.
    level["UnitsInBushsFeatureConfig"] = {{"HiddenUnits", {{{"X", 16}, {"Y", 6}, {"Zombie", true}}}}, {"UncoverLineNum", 2}};
    LevelWorld world(LevelSet{{level}});
    GameLogic& logic = world.Logic();
    const std::size_t visiblePairs = logic.PathChecker()->pathsResult.size();
    world.Line(kUselessFrom, kUselessTo);
    EXPECT_EQ(logic.PathChecker()->pathsResult.size(), visiblePairs);
    // Joins the two extra walls at x 24 and x 29, again cutting nothing off. The hidden zombie
    // joins the pairs straight away, before any frame runs, and one of the three lines is still
    // left.
    world.Line({24, 25}, {29, 25});
    EXPECT_GT(logic.PathChecker()->pathsResult.size(), visiblePairs);
    world.Frames(2);
    EXPECT_EQ(logic.LevelResult(), GameLogic::Result::Playing);  // the hidden zombie reaches the human
}

TEST(GameLogic, HiddenUnitsCountOnlyOnceTheirBushesOpen)
{
    // Cutting the visible zombie off wins at once, whatever the closed bush hides.
    nlohmann::json level = Level("hidden", 2, {{16, 30, 1}, {16, 6, 0}}, kGapWalls);
    // The hidden zombie stands at (10, 6), on the human's side of the fence. Were it counted,
    // closing the gap would not part it from the human and the level would not be won.
    level["UnitsInBushsFeatureConfig"] = {{"HiddenUnits", {{{"X", 10}, {"Y", 6}, {"Zombie", true}}}}, {"UncoverLineNum", 2}};
    LevelWorld world(LevelSet{{level}});
    world.Line(kGapFrom, kGapTo);
    world.Frames(1);
    EXPECT_EQ(world.Logic().LevelResult(), GameLogic::Result::Won);
}

TEST(GameLogic, AStoredLevelBeyondTheListPlaysTheLastLevelAndStaysStored)
{
    // With three levels, 40 and 41 are both read as index 2, but reading does not write the
    // corrected value back.
    LevelWorld world(ThreeGapLevels(), 40, 41);
    EXPECT_EQ(world.Logic().CurLevelId(), "third");
    EXPECT_EQ(world.Pref("LevelIdxToPlay"), 40);
    EXPECT_EQ(world.Pref("CurLevelIdx"), 41);
    world.Line(kGapFrom, kGapTo);
    world.Seconds(2.1);
    world.Logic().NextLevel();  // the last level, read as the furthest: back to the lobby
    world.Frames(2);
    EXPECT_EQ(world.Runtime().ActiveSceneName(), "LobbyScene");

    LevelWorld below(ThreeGapLevels(), -5, -5);
    EXPECT_EQ(below.Logic().CurLevelId(), "first");
    below.Line(kGapFrom, kGapTo);
    below.Seconds(2.1);
    below.Logic().NextLevel();
    below.Frames(1);
    // The level played was index 0, read from -5, so both values become 0 + 1 = 1 and not -5 + 1 =
    // -4.
    EXPECT_EQ(below.Pref("CurLevelIdx"), 1);  // progress rewrites the stored values from the level played
    EXPECT_EQ(below.Pref("LevelIdxToPlay"), 1);
}

TEST(GameLogic, TheLevelNumberFollowsTheLanguage)
{
    LevelWorld world(ThreeGapLevels(), 1, 1);
    // The label is fetched once and read again after the language changes, so the text has to
    // change in the running level without the scene being loaded anew. The number is the index
    // plus one.
    auto* number = world.Runtime().FindObject("LevelNumber")->GetComponent<Engine::UI::Label>();
    EXPECT_EQ(number->Text(), "Level 2");
    ASSERT_TRUE(world.Press("HUD/SafeArea/TopBar/SettingsButton"));
    world.Frames(15);
    ASSERT_TRUE(world.Press("SettingsScreen/SafeArea/Panel/LanguageButton"));  // English to Russian
    EXPECT_EQ(number->Text(), "Уровень 2");
}

TEST(GameLogic, KeysPressTheLevelScreensButtons)
{
    LevelWorld world(ThreeGapLevels());
    // Two frames follow each key, so that its effect can be seen by the check after it.
    auto key = [&world](const char* name) {
        world.World().Input().InjectKeyDown(name);
        world.Frames(2);
    };
    key("Escape");
    world.Frames(15);
    EXPECT_TRUE(world.Shown("SettingsScreen"));
    key("Escape");
    world.Frames(15);
    EXPECT_FALSE(world.Shown("SettingsScreen"));
    key("H");
    EXPECT_TRUE(world.Logic().TipShowed());
    world.World().Ads().CloseAdvert();
    world.Frames(1);
    key("N");  // no victory screen yet: nothing
    EXPECT_EQ(world.Logic().CurLevelId(), "first");
    world.Line(kGapFrom, kGapTo);
    world.Seconds(2.1);
    key("Return");
    world.Frames(1);
    EXPECT_EQ(world.Logic().CurLevelId(), "second");
    // One of two lines is used, so the level is still in play when R is pressed. The same level
    // with no lines used shows that it began again.
    world.Line(kUselessFrom, kUselessTo);
    key("R");
    world.Frames(1);
    EXPECT_EQ(world.Logic().CurLevelId(), "second");
    EXPECT_EQ(world.Logic().LinesUsed(), 0);
}

TEST(GameLogic, TheWholeBoardFitsBetweenTheBarsOnEveryScreen)
{
    // The screens differ in shape, in size and in the margins given last, and the final one is
    // wider than it is high. A fresh world is built for each of them.
    for (AppTest::ScreenSettings screen : {AppTest::ScreenSettings{540, 960, {}},
                                          AppTest::ScreenSettings{1080, 2340, {0, 132, 0, 102}},
                                          AppTest::ScreenSettings{540, 960, {0, 66, 0, 51}},
                                          AppTest::ScreenSettings{1280, 720, {}}}) {
        SCOPED_TRACE(std::to_string(screen.width) + " x " + std::to_string(screen.height));
        LevelWorld world(ThreeGapLevels(), 0, 0, screen);
        world.Frames(1);
        // The board's corners lie inside the screen, below the top bar and above the bottom bar.
        auto bar = [&world](const char* name) {
            auto& rect = Engine::UI::RectTransform::Of(*world.Runtime().FindObject(name));
            const Engine::UI::UIRect r = rect.Rect();
            const Engine::Affine2 m = rect.LocalToScreen();
            return std::pair{m.Apply({r.x, r.y}), m.Apply({r.XMax(), r.YMax()})};
        };
        // Screen heights grow upwards, so the room for the board runs from the upper edge of the
        // bottom bar to the lower edge of the top bar. The other two corners are not needed.
        const auto [topLow, topHigh] = bar("TopBar");
        const auto [bottomLow, bottomHigh] = bar("BottomBar");
        Engine::Render::Camera* camera = Engine::Render::Camera::Main(world.Runtime());
        // The corners span 9.15 by 13.9 world units, so the board is higher than it is wide. Half
        // a pixel is allowed for rounding in the checks below.
        const Engine::Render::ScreenPoint low = camera->WorldToScreenPoint({-0.45f, -0.55f, 0});
        const Engine::Render::ScreenPoint high = camera->WorldToScreenPoint({8.7f, 13.35f, 0});
        EXPECT_GE(low.x, -0.5f);
        EXPECT_LE(high.x, static_cast<float>(screen.width) + 0.5f);
        EXPECT_GE(low.y, bottomHigh.y - 0.5f);
        EXPECT_LE(high.y, topLow.y + 0.5f);
        // And it is as large as that room allows: it touches the bars or the sides.
        const bool fillsHeight = std::abs(high.y - low.y - (topLow.y - bottomHigh.y)) < 20;
        const bool fillsWidth = high.x - low.x > static_cast<float>(screen.width) - 40;
        // One of the two is enough, because the board keeps its proportions. At 1280 x 720 a board
        // 720 pixels high is only about 474 wide, so there the height has to be filled.
        EXPECT_TRUE(fillsHeight || fillsWidth);
        (void)topHigh;
        (void)bottomLow;
    }
}

TEST(GameLogic, TheSettingsButtonOpensTheSettingsWithAWayBackToTheLobby)
{
    LevelWorld world(ThreeGapLevels());
    ASSERT_TRUE(world.Press("HUD/SafeArea/TopBar/SettingsButton"));
    world.Frames(15);
    EXPECT_TRUE(world.Shown("SettingsScreen"));
    ASSERT_TRUE(world.Press("SettingsScreen/SafeArea/Panel/BackToLobbyButton"));
    // The scene changes over the frames after the press, so its name is read two frames later.
    world.Frames(2);
    EXPECT_EQ(world.Runtime().ActiveSceneName(), "LobbyScene");
}

} // namespace
