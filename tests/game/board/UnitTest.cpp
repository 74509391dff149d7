/*
 * Checks a unit's placement, its happy and sad indicators, its end state and its visibility. Init
 * puts the unit on its grid point, may mirror the view, starts the body animation at a random time
 * and flashes the sad indicator once. Later calls to SetIndicatorState cut a running flash short
 * and start another. Tests therefore step the world clock by exact amounts and compare the
 * indicator's alpha with the value the tween should have by then.
 */
#include "game/board/Unit.hpp"

#include "game/board/BoardTestSupport.hpp"

#include "engine/animation/Animator.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using BoardTestSupport::BoardWorld;
using BoardTestSupport::FakePicture;

namespace {

class UnitTest : public testing::Test {
protected:
    // Looks the indicator up below the unit's view, so it works only for units made from the
    // template.
    FakePicture& Happy(Unit& unit) { return *unit._view->FindChild("Happy")->GetComponent<FakePicture>(); }
    FakePicture& Sad(Unit& unit) { return *unit._view->FindChild("Sad")->GetComponent<FakePicture>(); }
    void Advance(double seconds) { _world.Runtime().Step(seconds); }

    BoardWorld _world;
};

// Grid point (4, 20) is (1, 5) in world units. The unit's own position keeps that, while the view
// is raised to 5 * 1.3 = 6.5.
TEST_F(UnitTest, InitPlacesTheUnitOnItsGridPointAndCorrectsOnlyTheView)
{
    Unit& unit = _world.MakeUnit(4, 20, true);
    const Engine::Vector3 own = unit.GetTransform().Position();
    EXPECT_FLOAT_EQ(own.x, 1);
    EXPECT_FLOAT_EQ(own.y, 5);
    const Engine::Vector3 view = unit._view->GetTransform().Position();
    EXPECT_FLOAT_EQ(view.x, 1);
    EXPECT_FLOAT_EQ(view.y, 6.5f);
    EXPECT_EQ(unit.UnitConfig().X, 4);
    EXPECT_EQ(unit.UnitConfig().Y, 20);
    EXPECT_TRUE(unit.Zombie());
    EXPECT_EQ(unit.UnitSkinId(), "zombie");
}

// Mirroring shows as a negative x scale. Of 200 units about 100 should be mirrored; the limits 60
// and 140 are more than five standard deviations (about 7 each) away, so chance alone hardly fails
// the test.
TEST_F(UnitTest, RandomMirroringOnlyWhenAskedAndAboutHalfTheTime)
{
    int mirroredWithout = 0;
    int mirroredWith = 0;
    for (int i = 0; i < 200; ++i) {
        for (bool rotate : {false, true}) {
            Unit& unit = *_world.Runtime().Instantiate("Unit")->GetComponent<Unit>();
            unit.Init(UnitConfig{}, "skin", false, rotate);
            const bool mirrored = unit._view->GetTransform().LocalScale().x < 0;
            (rotate ? mirroredWith : mirroredWithout) += mirrored ? 1 : 0;
        }
    }
    EXPECT_EQ(mirroredWithout, 0);
    EXPECT_GT(mirroredWith, 60);
    EXPECT_LT(mirroredWith, 140);
}

// A flash takes 0.5 seconds to fade in and 0.5 to fade out. After 0.05 seconds the linear fade-in
// is at 0.05 / 0.5 = 0.1.
TEST_F(UnitTest, IndicatorFlashesInThenOut)
{
    Unit& unit = _world.MakeUnit(4, 4, false);
    // Init flashes the sad indicator (linear easing from the template).
    Advance(0.25);
    EXPECT_FLOAT_EQ(Sad(unit).Alpha(), 0.5f);
    Advance(0.25);
    EXPECT_FLOAT_EQ(Sad(unit).Alpha(), 1);
    // The fade-out has no easing of its own: the tween default (out-quad) is three quarters done at half time.
    Advance(0.25);
    EXPECT_FLOAT_EQ(Sad(unit).Alpha(), 0.25f);
    Advance(0.25);
    EXPECT_FLOAT_EQ(Sad(unit).Alpha(), 0);

    unit.SetIndicatorState(true);
    Advance(0.05);
    EXPECT_FLOAT_EQ(Sad(unit).Alpha(), 0);
    EXPECT_FLOAT_EQ(Happy(unit).Alpha(), 0.1f);
    Advance(0.45);
    EXPECT_FLOAT_EQ(Happy(unit).Alpha(), 1);
    Advance(0.5);
    EXPECT_FLOAT_EQ(Happy(unit).Alpha(), 0);
}

TEST_F(UnitTest, SecondFlashCutsTheFirstShortWithoutItsFadeOut)
{
    Unit& unit = _world.MakeUnit(4, 4, false);
    // Lets the sad flash from Init run out first, so only the happy indicator is moving.
    Advance(1.0);
    unit.SetIndicatorState(true);
    Advance(0.25);
    ASSERT_FLOAT_EQ(Happy(unit).Alpha(), 0.5f);
    unit.SetIndicatorState(true);
    // The first flash jumps to its end value at once.
    EXPECT_FLOAT_EQ(Happy(unit).Alpha(), 1);
    // Drops the values recorded so far, so the loop below sees only what the second flash wrote.
    Happy(unit).history.clear();
    // The second one holds at 1 for its fade-in; a fade-out left over from the first would pull it down.
    for (int i = 0; i < 5; ++i) {
        Advance(0.1);
    }
    for (float alpha : Happy(unit).history) {
        EXPECT_FLOAT_EQ(alpha, 1);
    }
    Advance(0.25);
    // Compared with a tolerance, as the steps of 0.1 do not add up exactly in binary.
    EXPECT_NEAR(Happy(unit).Alpha(), 0.25f, 1e-4);
    Advance(0.25);
    EXPECT_FLOAT_EQ(Happy(unit).Alpha(), 0);
}

TEST_F(UnitTest, SwitchingIndicatorsHidesTheOtherOneQuickly)
{
    Unit& unit = _world.MakeUnit(4, 4, false);
    Advance(0.25);
    unit.SetIndicatorState(true);
    // The sad flash was completed at its fade-in's end value, then quickly faded away.
    EXPECT_FLOAT_EQ(Sad(unit).Alpha(), 1);
    // The other indicator is gone within 0.02 seconds, far sooner than by a normal fade-out of
    // 0.5.
    Advance(0.02);
    EXPECT_FLOAT_EQ(Sad(unit).Alpha(), 0);
    EXPECT_GT(Happy(unit).Alpha(), 0);
}

// The losing state comes first on purpose: the winning state after it must switch the sprites back
// on, including the arm's, which is a child of the body.
TEST_F(UnitTest, EndStatePlaysTheNamedAnimationOrHidesTheBodyWhenTheNameIsEmpty)
{
    Unit& unit = _world.MakeUnit(4, 4, true);
    Engine::GameObject& body = *unit._view->FindChild("Body");
    auto& animator = *body.GetComponent<Engine::Animation::Animator>();
    auto& bodySprite = *body.GetComponent<Engine::Render::SpriteRenderer>();
    auto& armSprite = *body.FindChild("Arm")->GetComponent<Engine::Render::SpriteRenderer>();
    // The template's lose animation is empty: the body goes, the indicators stay.
    unit.SetState(false);
    EXPECT_FALSE(bodySprite.Enabled());
    EXPECT_FALSE(armSprite.Enabled());
    // With an empty name the animator is left on the animation it was playing.
    EXPECT_EQ(animator.CurrentAnimation()->name, "idle");
    EXPECT_TRUE(unit._view->FindChild("Sad")->ActiveSelf());
    unit.SetState(true);
    EXPECT_TRUE(bodySprite.Enabled());
    EXPECT_TRUE(armSprite.Enabled());
    EXPECT_EQ(animator.CurrentAnimation()->name, "win");
    // End animations start from the beginning, unlike the idle one with its random start.
    EXPECT_FLOAT_EQ(animator.PlaybackTime(), 0);
}

// Start times lie between 0 and 2 seconds. Among 20 units one must fall in the first quarter and
// one in the last, which a fixed start time could not satisfy.
TEST_F(UnitTest, BodyAnimationsStartAtRandomTimes)
{
    std::vector<float> times;
    for (int i = 0; i < 20; ++i) {
        Unit& unit = _world.MakeUnit(4, 4, false);
        const auto& animator = *unit._view->FindChild("Body")->GetComponent<Engine::Animation::Animator>();
        times.push_back(animator.PlaybackTime());
        EXPECT_GE(times.back(), 0);
        EXPECT_LE(times.back(), 2);
    }
    std::sort(times.begin(), times.end());
    EXPECT_LT(times.front(), 0.5f);
    EXPECT_GT(times.back(), 1.5f);
}

TEST_F(UnitTest, UnitWithoutBodyIgnoresEndStates)
{
    // Built without a template, so there is no view, body or indicator; Init and the state calls
    // must cope with that.
    Unit& unit = _world.Runtime().CreateObject("Bare")->AddComponent<Unit>();
    unit.Init(UnitConfig{}, "bare", true, true);
    unit.SetState(true);
    unit.SetState(false);
    unit.SetIndicatorState(true);
    _world.Runtime().RunFrames(90);
    EXPECT_TRUE(unit.Zombie());
}

TEST_F(UnitTest, ShowAndHideSwitchTheView)
{
    Unit& unit = _world.MakeUnit(4, 4, true);
    unit.Hide();
    EXPECT_FALSE(unit._view->ActiveSelf());
    // Hiding affects only the view; the unit's own object stays active.
    EXPECT_TRUE(unit.GetGameObject().ActiveSelf());
    unit.Show();
    EXPECT_TRUE(unit._view->ActiveSelf());
}

// Init has just started a flash, so a tween is pending when the unit is destroyed. It must not
// stay behind in the runtime's list.
TEST_F(UnitTest, DestroyedUnitStopsItsFlash)
{
    Unit& unit = _world.MakeUnit(4, 4, true);
    unit.GetGameObject().Destroy();
    _world.Runtime().RunFrames(60);
    EXPECT_EQ(_world.Runtime().Tweens().Count(), 0U);
}

} // namespace
