#include "game/board/StaticObstacle.hpp"

#include "game/board/BoardTestSupport.hpp"
#include "game/board/StaticObstacleSection.hpp"

#include <gtest/gtest.h>

using BoardTestSupport::BoardWorld;
using BoardTestSupport::Wall;

namespace {

class StaticObstacleTest : public testing::Test {
protected:
    StaticObstacle& Build(const LevelLineObstacleConfig& config)
    {
        StaticObstacle& wall = *_world.Runtime().Instantiate("Wall")->GetComponent<StaticObstacle>();
        wall.Init(config);
        return wall;
    }

    BoardWorld _world;
};

TEST_F(StaticObstacleTest, WallIsSplitIntoEqualSectionsAndOnlyTheLastHasAnEndCap)
{
    // Row 0 needs no perspective correction: 10 grid points are 2.5 world units, three sections of 0.833.
    StaticObstacle& wall = Build(Wall(0, 0, 10, 0));
    ASSERT_EQ(wall.Sections().size(), 3U);
    for (std::size_t i = 0; i < 3; ++i) {
        StaticObstacleSection& section = *wall.Sections()[i];
        EXPECT_NEAR(section.BeginElement()->GetTransform().Position().x, 2.5f / 3 * i, 1e-5);
        EXPECT_NEAR(section.EndElement()->GetTransform().Position().x, 2.5f / 3 * (i + 1), 1e-5);
        EXPECT_NEAR(section.MiddleElement()->GetTransform().LocalScale().x, 2.5f / 3, 1e-5);
        EXPECT_FLOAT_EQ(section.GetTransform().LocalRotationZ(), 0);
        EXPECT_EQ(section.EndElement()->ActiveSelf(), i == 2) << i;
        EXPECT_EQ(section.GetGameObject().Parent(), &wall.GetGameObject());
    }
    // The template section is hidden; the wall sits on its start point, measured from the board's corner.
    EXPECT_FALSE(wall.GetGameObject().FindChild("Section")->ActiveSelf());
    EXPECT_FLOAT_EQ(wall.GetTransform().LocalPosition().x, 0.125f);
    EXPECT_FLOAT_EQ(wall.GetTransform().LocalPosition().y, 0.125f);
}

TEST_F(StaticObstacleTest, SectionsFollowTheCorrectedDirection)
{
    // Corrected ends (0.75, 0) and (0.75, 2.6): three sections turned a quarter.
    StaticObstacle& up = Build(Wall(3, 0, 3, 8));
    ASSERT_EQ(up.Sections().size(), 3U);
    EXPECT_FLOAT_EQ(up.Sections()[0]->GetTransform().LocalRotationZ(), 90);
    EXPECT_NEAR(up.Sections()[2]->EndElement()->GetTransform().Position().y, 2.6f, 1e-5);
    StaticObstacle& back = Build(Wall(8, 0, 0, 0));
    EXPECT_FLOAT_EQ(back.Sections()[0]->GetTransform().LocalRotationZ(), 180);
    EXPECT_FLOAT_EQ(RoundedAngleFromXAxis({1, -1, 0}), -45);
    EXPECT_FLOAT_EQ(RoundedAngleFromXAxis({1, 0.01f, 0}), 1);
}

TEST_F(StaticObstacleTest, WallWithCoincidingEndsHasNoSections)
{
    StaticObstacle& wall = Build(Wall(5, 5, 5, 5));
    EXPECT_TRUE(wall.Sections().empty());
    EXPECT_FALSE(wall.GetGameObject().FindChild("Section")->ActiveSelf());
}

} // namespace
