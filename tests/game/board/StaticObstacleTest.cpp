/*
 * Checks how a wall given by two grid points is laid out as a row of equal sections. Init corrects
 * the end points for perspective, divides the distance by the section length from the template,
 * and places and turns copies of a hidden template section. The tests cover straight, vertical,
 * reversed and zero-length walls, section lengths the template may not set, and a cap on the
 * number of sections.
 */
#include "game/board/StaticObstacle.hpp"

#include "game/board/BoardTestSupport.hpp"
#include "common/ConsoleCapture.hpp"
#include "engine/runtime/ObjectTemplate.hpp"
#include "game/board/StaticObstacleSection.hpp"

#include <gtest/gtest.h>

#include <limits>

using BoardTestSupport::BoardWorld;
using BoardTestSupport::Wall;

namespace {

class StaticObstacleTest : public testing::Test {
protected:
    // Each call makes a new wall from the stock template in the same world, so several walls can
    // be compared in one test.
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
        // The middle element is stretched along x to fill the section, so its scale equals the
        // section's length, 0.833.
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

// Eight rows are 8 * 0.25 = 2 world units, stretched by 1.3 to 2.6. A wall laid from right to left
// is turned by 180 degrees.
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
    // The angle is rounded to whole degrees: a slope of 0.01 is about 0.57 degrees and becomes 1.
    EXPECT_FLOAT_EQ(RoundedAngleFromXAxis({1, 0.01f, 0}), 1);
}

// With no length there is no direction to lay sections in, but the template section must still be
// hidden.
TEST_F(StaticObstacleTest, WallWithCoincidingEndsHasNoSections)
{
    StaticObstacle& wall = Build(Wall(5, 5, 5, 5));
    EXPECT_TRUE(wall.Sections().empty());
    EXPECT_FALSE(wall.GetGameObject().FindChild("Section")->ActiveSelf());
}

// A wall like the skins' with its own section length, as a skin's template may set it.
StaticObstacle& WallWithSections(BoardWorld& world, const std::string& sectionLength)
{
    // The length is pasted in as a bare JSON number. "LongWall" is the name that error messages
    // give for the template.
    const auto wallTemplate = Engine::ObjectTemplate::Parse(
        R"({"name": "Wall", "components": [{"type": "StaticObstacle", "_obstacleSection": "Section",
            "_sectionTemplate": "WallSection", "_sectionLength": )" + sectionLength + R"(}],
            "children": [{"template": "WallSection", "name": "Section"}]})",
        "LongWall");
    return *world.Runtime().Instantiate(wallTemplate)->GetComponent<StaticObstacle>();
}

TEST_F(StaticObstacleTest, SectionLengthsTooShortToLayAreRefusedWhereTheTemplateSetsThem)
{
    struct Case {
        const char* length;
        std::size_t sections;  // on a wall of 2.5 world units
        bool reported;
    };
    // Refused lengths give the same 3 sections as the stock wall of this size. Accepted ones
    // divide it: 2.5 / 0.05 = 50 and 2.5 / 0.5 = 5, and a huge length still gives one section.
    const Case cases[] = {
        {"1e-6", 3, true}, {"1e-9", 3, true}, {"0", 3, true}, {"-2", 3, true},
        {"0.05", 50, false}, {"0.5", 5, false}, {"1e30", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        // Made before the wall, because the error is reported when the template's field is set,
        // not in Init.
        TestCommon::ConsoleCapture console;
        StaticObstacle& wall = WallWithSections(_world, c.length);
        wall.Init(Wall(0, 0, 10, 0));
        EXPECT_EQ(wall.Sections().size(), c.sections);
        const auto errors = console.Texts(Engine::LogType::Error);
        ASSERT_EQ(errors.size(), c.reported ? 1U : 0U);
        if (c.reported) {
            EXPECT_NE(errors[0].find("template LongWall, component StaticObstacle, field _sectionLength"), std::string::npos)
                << errors[0];
        }
    }
}

// The ends are 4294967295 grid points apart on each axis, more than an int can hold, so the length
// must not be computed in int. The count stops at 512 and the sections grow instead, so the wall
// still reaches its end and keeps its end cap.
TEST_F(StaticObstacleTest, AWallFarLongerThanTheBoardGetsABoundedNumberOfLongerSections)
{
    const int big = std::numeric_limits<int>::max();
    const int small = std::numeric_limits<int>::min();
    TestCommon::ConsoleCapture console;
    StaticObstacle& wall = Build(Wall(small, small, big, big));
    ASSERT_EQ(wall.Sections().size(), 512U);
    EXPECT_TRUE(wall.Sections().back()->EndElement()->ActiveSelf());
    ASSERT_EQ(console.Texts(Engine::LogType::Error).size(), 1U);
    EXPECT_NE(console.Texts(Engine::LogType::Error)[0].find("it gets 512 longer ones"), std::string::npos);
}

} // namespace
