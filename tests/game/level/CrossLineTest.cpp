/*
 * Checks how a fence line places its two posts and the rail between them once its points are set,
 * start first and then end. Posts and rail are drawn with y multiplied by 1.3, while the points
 * read back and the finish dot keep the plain coordinates. A second test builds a fence from an
 * incomplete template, expecting an error for each piece it lacks and a line that can still be
 * used.
 */
#include "DrawingWorld.hpp"

#include "engine/runtime/ObjectTemplate.hpp"
#include "game/level/CrossLine.hpp"

#include <gtest/gtest.h>

#include <cmath>

using LevelTest::DrawingWorld;

namespace {

struct FenceCase {
    const char* name;
    Engine::Vector2 end;
    float length;  // between the perspective-corrected posts
    float angle;   // whole degrees, counter-clockwise from +x
};

class CrossLineFence : public testing::TestWithParam<FenceCase> {
protected:
    // The fence comes from a skin template, so the pieces the test reads are those that the
    // template connects.
    CrossLine& MakeLine()
    {
        Engine::ObjectRef object = world.Runtime().Instantiate("skins/Meadow/MeadowFence", &world.Crossings());
        CrossLine* line = object ? object->GetComponent<CrossLine>() : nullptr;
        EXPECT_NE(line, nullptr);
        return *line;
    }

    DrawingWorld world{LevelTest::MakeLevel({})};
};

// From (1, 1): its corrected post stands at (1, 1.3); the end's post at (x, 1.3 y).
TEST_P(CrossLineFence, StretchesAndTurnsTheRailBetweenTheCorrectedPosts)
{
    const FenceCase& c = GetParam();
    CrossLine& line = MakeLine();
    // Setting the start moves the end onto it as well and shrinks the rail to nothing, so the old
    // end never shows.
    line.StartPoint({1, 1});
    EXPECT_EQ(line.StartPoint(), (Engine::Vector2{1, 1}));
    EXPECT_EQ(line.EndPoint(), (Engine::Vector2{1, 1}));
    EXPECT_EQ(line.MiddleElement()->GetTransform().LocalScale(), (Engine::Vector3{0, 0, 0})) << "no rail yet";
    EXPECT_NEAR(line.BeginElement()->GetTransform().Position().y, 1.3f, 1e-5);

    line.EndPoint(c.end);
    EXPECT_EQ(line.EndPoint(), c.end);
    EXPECT_EQ(line.StartPoint(), (Engine::Vector2{1, 1}));
    const Engine::Vector3 finish = line.FinishDot()->GetTransform().Position();
    EXPECT_NEAR(finish.y, c.end.y, 1e-5) << "the finish dot is not corrected";
    const Engine::Vector3 post = line.EndElement()->GetTransform().Position();
    EXPECT_NEAR(post.x, c.end.x, 1e-5);
    EXPECT_NEAR(post.y, c.end.y * 1.3f, 1e-5);
    const Engine::Transform& rail = line.MiddleElement()->GetTransform();
    EXPECT_NEAR(rail.Position().x, 1.0f, 1e-5);
    EXPECT_NEAR(rail.Position().y, 1.3f, 1e-5);
    // The length is measured between the corrected posts, not the raw points: for the case Up the
    // posts stand at y = 1.3 and 3.9, which makes 2.6 and not 2.
    EXPECT_NEAR(rail.LocalScale().x, c.length, 1e-4);
    EXPECT_EQ(rail.LocalScale().y, 1.0f);
    // An exact comparison works because the angle is rounded to whole degrees.
    EXPECT_EQ(rail.LocalRotationZ(), c.angle);
}

// In the case Diagonal the posts are 1 apart in x and 2.6 - 1.3 = 1.3 in y. Back ends where it
// starts, so it has no direction, and its angle is expected to be 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, CrossLineFence,
    testing::Values(FenceCase{"Right", {3, 1}, 2.0f, 0}, FenceCase{"Up", {1, 3}, 2.6f, 90},
                    FenceCase{"Left", {0, 1}, 1.0f, 180}, FenceCase{"Down", {1, 0}, 1.3f, -90},
                    // atan2(1.3, 1) is 52.43 degrees
                    FenceCase{"Diagonal", {2, 2}, std::sqrt(1.0f + 1.69f), 52},
                    FenceCase{"Back", {1, 1}, 0.0f, 0}),
    [](const testing::TestParamInfo<FenceCase>& p) { return p.param.name; });

TEST(CrossLineTest, ATemplateWithoutItsPiecesIsNamedInTheConsole)
{
    DrawingWorld world(LevelTest::MakeLevel({}));
    // Messages from setting up the world must not be mistaken for those about the template.
    world.Console().Clear();
    // Most fields are left out, one names a marker that does not exist, and two are filled in
    // properly.
    const char* broken = R"({"name": "BrokenFence", "components": [{"type": "CrossLine", "_finishDot": "Dot",
        "MiddlePointGO": "skins/Meadow/NoSuchMarker", "MiddlePointFinalGO": "skins/Meadow/MeadowFenceMarkerFinal"}],
        "children": [{"name": "Dot"}]})";
    Engine::ObjectRef object = world.Runtime().Instantiate(Engine::ObjectTemplate::Parse(broken, "BrokenFence"));
    ASSERT_TRUE(object);
    const auto errors = world.Console().Texts(Engine::LogType::Error);
    std::string all;
    for (const std::string& e : errors) {
        all += e + "\n";
    }
    // A name that leads nowhere is reported just like an absent field, so MiddlePointGO belongs in
    // this list.
    for (const char* field : {"_beginElement3d", "_middleElement3d", "_endElement3d", "StartDotGO", "EndDotGO",
                              "EndHitUnitDotGO", "MiddlePointGO"}) {
        EXPECT_NE(all.find(std::string("field ") + field), std::string::npos) << field << " in:\n" << all;
    }
    // The two fields that were filled in must not be reported.
    EXPECT_EQ(all.find("field _finishDot"), std::string::npos) << all;
    EXPECT_EQ(all.find("field MiddlePointFinalGO"), std::string::npos) << all;
    // Drawing with the pieces it has still works.
    CrossLine* line = object->GetComponent<CrossLine>();
    line->StartPoint({1, 1});
    line->EndPoint({2, 1});
    EXPECT_EQ(line->EndPoint(), (Engine::Vector2{2, 1}));
    // Hiding has to cope with the absent markers too.
    line->HideDrawingMarkers();
}

} // namespace
