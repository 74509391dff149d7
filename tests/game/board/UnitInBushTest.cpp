/*
 * Checks a bush that covers a hidden unit. Init places the bush on its grid point and creates the
 * unit with its view switched off. Discover starts the opening animation, whose first event swaps
 * the bush picture for the unit and whose end switches the animation object off.
 */
#include "game/board/UnitInBush.hpp"

#include "game/board/BoardTestSupport.hpp"

#include <gtest/gtest.h>

using BoardTestSupport::BoardWorld;

namespace {

// Grid point (8, 12) is (2, 3) in world units. Only the picture gets the perspective stretch: 3 *
// 1.3 = 3.9.
TEST(UnitInBushTest, InitPlacesTheBushAndKeepsTheHiddenUnit)
{
    BoardWorld world;
    UnitInBush& bush = world.MakeBush(8, 12, true);
    const Engine::Vector3 own = bush.GetTransform().Position();
    EXPECT_FLOAT_EQ(own.x, 2);
    EXPECT_FLOAT_EQ(own.y, 3);
    Engine::GameObject& visual = *bush.GetGameObject().FindChild("Visual");
    EXPECT_FLOAT_EQ(visual.GetTransform().Position().y, 3.9f);
    Engine::GameObject& open = *bush.GetGameObject().FindChild("Open");
    const Engine::Vector3 openLocal = open.GetTransform().LocalPosition();
    EXPECT_FLOAT_EQ(openLocal.x, 0);
    // The opening animation sits 0.01 below the closed picture.
    EXPECT_FLOAT_EQ(openLocal.y, visual.GetTransform().LocalPosition().y - 0.01f);
    EXPECT_FALSE(open.ActiveSelf());

    ASSERT_NE(bush.HiddenUnit(), nullptr);
    EXPECT_TRUE(bush.HiddenUnit()->Zombie());
    EXPECT_EQ(bush.HiddenUnit()->UnitConfig().X, 8);
    EXPECT_EQ(bush.UnitConfig().Y, 12);
    EXPECT_EQ(bush.UnitSkinId(), "bush");
    EXPECT_FALSE(bush.HiddenUnit()->_view->ActiveSelf());
}

TEST(UnitInBushTest, DiscoverShowsTheHiddenUnitAtTheFirstEventAndEndsTheAnimation)
{
    BoardWorld world;
    UnitInBush& bush = world.MakeBush(8, 12, false);
    Engine::GameObject& visual = *bush.GetGameObject().FindChild("Visual");
    Engine::GameObject& open = *bush.GetGameObject().FindChild("Open");
    Engine::GameObject& hiddenView = *bush.HiddenUnit()->_view;
    // Time alone must not reveal the unit; only Discover may.
    world.Runtime().RunFrames(10);
    EXPECT_FALSE(hiddenView.ActiveSelf());

    bush.Discover();
    EXPECT_TRUE(open.ActiveSelf());
    // Total time after Discover is 0.3 here, then 0.5 with the first event passed, then 1.1 with
    // the animation over.
    world.Runtime().Step(0.3);
    EXPECT_TRUE(visual.ActiveSelf()) << "before the first event";
    EXPECT_FALSE(hiddenView.ActiveSelf());
    world.Runtime().Step(0.2);
    EXPECT_FALSE(visual.ActiveSelf());
    EXPECT_TRUE(hiddenView.ActiveSelf());
    EXPECT_TRUE(open.ActiveSelf());
    world.Runtime().Step(0.6);
    EXPECT_FALSE(open.ActiveSelf()) << "switched off once the animation completes";
    EXPECT_TRUE(hiddenView.ActiveSelf());
}

TEST(UnitInBushTest, HiddenUnitGoneReadsAsNone)
{
    BoardWorld world;
    UnitInBush& bush = world.MakeBush(8, 12, false);
    // The bush must not hand out a pointer to a destroyed unit.
    bush.HiddenUnit()->GetGameObject().Destroy();
    world.Runtime().RunFrames(1);
    EXPECT_EQ(bush.HiddenUnit(), nullptr);
}

} // namespace
