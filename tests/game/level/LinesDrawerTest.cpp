/*
 * Drives a line drawer with pointer events on small boards and checks the line, sounds, haptics
 * and markers that result. Most tests follow one path: a press snaps the start to a nearby wall,
 * moves carry the free end, and the release either hands the line over in `completed` or removes
 * it. A line is kept when it is long enough and ends on a wall other than the one it started from.
 * Each test builds its own world, and voice checks compare with a count taken before the press.
 * The later tests cover a second pointer, raw SDL events, refused Init calls and a drawer
 * destroyed in the middle of a line.
 */
#include "DrawingWorld.hpp"

#include "game/board/GameModelService.hpp"
#include "game/board/Utils.hpp"
#include "game/level/CrossLine.hpp"
#include "game/level/DragListener.hpp"
#include "game/level/LinesDrawer.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>

using LevelTest::DrawingWorld;
using LevelTest::MakeLevel;
using LevelTest::UnitAt;
using LevelTest::Wall;

namespace {

// Two long vertical walls: A (id 1) at column 5 and B (id 2) at column 15, rows 10 to 25.
LevelConfig TwoWalls(std::vector<LevelLineObstacleConfig> more = {}, std::vector<UnitConfig> units = {})
{
    std::vector<LevelLineObstacleConfig> walls{Wall(5, 10, 5, 25), Wall(15, 10, 15, 25)};
    // Extra walls go after A and B, so those two keep ids 1 and 2 and the first extra wall gets id
    // 3.
    walls.insert(walls.end(), more.begin(), more.end());
    return MakeLevel(walls, std::move(units));
}

// A null reference counts as inactive, so a false result covers both a hidden dot and one that
// does not exist.
bool Active(const Engine::ObjectRef& object) { return object && object->ActiveSelf(); }

// ---- where a line starts ----

struct SnapCase {
    // Becomes part of the gtest name, so it must be unique within the suite and use only letters,
    // digits and underscores.
    const char* name;
    LevelLineObstacleConfig wall;
    std::optional<GridPoint> start;  // none: no line starts
};

class StartSnapping : public testing::TestWithParam<SnapCase> {};

// The touch is at (15, 20); the block searched reaches 2 points left and down but 3 right and up.
TEST_P(StartSnapping, FindsTheNearestWallPointOfTheLopsidedBlock)
{
    const SnapCase& c = GetParam();
    DrawingWorld world(MakeLevel({c.wall}));
    // Taken before the press, so that the checks below measure only what the press adds to the
    // voices already playing.
    const std::size_t voices = world.Voices();
    world.Down({15, 20});
    if (c.start) {
        ASSERT_TRUE(world.Drawer().IsDrawProcess());
        // A fatal check, because the next lines dereference the pointer.
        ASSERT_NE(world.Drawer().DrawProcessLine(), nullptr);
        EXPECT_EQ(world.Drawer().DrawProcessLine()->StartGridPoint, *c.start);
        EXPECT_EQ(world.Drawer().HittedObstacleID(), 1);
        // The search compares whole log entries, so the exact wording and spacing of the drawer's
        // message matter.
        const auto logs = world.Console().Texts(Engine::LogType::Log);
        EXPECT_NE(std::find(logs.begin(), logs.end(),
                            "Hit position x:" + std::to_string(c.start->x) + " y:" + std::to_string(c.start->y)),
                  logs.end());
        EXPECT_EQ(world.DrawSounds(), 1);
        EXPECT_EQ(world.Voices(), voices + 2) << "the start effect and the drawing loop";
        // One pattern without any setup here means that vibration is on in a newly made model.
        EXPECT_EQ(world.Haptics().played.size(), 1U);
    } else {
        // With no wall point in the block the press leaves no trace at all: no line object, no
        // sound and no haptic.
        EXPECT_FALSE(world.Drawer().IsDrawProcess());
        EXPECT_TRUE(world.Lines().empty());
        EXPECT_EQ(world.DrawSounds(), 0);
        EXPECT_EQ(world.Voices(), voices);
        EXPECT_TRUE(world.Haptics().played.empty());
    }
}

// Around (15,20) the block covers columns 13 to 18 and rows 18 to 23. Walls on column 18 and row
// 23 are therefore just inside, those on column 12 and row 17 just outside, and the single point
// (13,18) is the block's lower left corner.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartSnapping,
    testing::Values(SnapCase{"OnTheWall", Wall(10, 20, 20, 20), GridPoint{15, 20}},
                    SnapCase{"ThreeRight", Wall(18, 14, 18, 26), GridPoint{18, 20}},
                    SnapCase{"ThreeUp", Wall(9, 23, 21, 23), GridPoint{15, 23}},
                    SnapCase{"ThreeLeft", Wall(12, 14, 12, 26), std::nullopt},
                    SnapCase{"ThreeDown", Wall(9, 17, 21, 17), std::nullopt},
                    SnapCase{"TwoLeftDiagonal", Wall(13, 18, 13, 18), GridPoint{13, 18}}),
    [](const testing::TestParamInfo<SnapCase>& p) { return p.param.name; });

// ---- kept and removed lines ----

TEST(LinesDrawerTest, ALineFromWallToWallIsKeptAndHandedOverOnce)
{
    DrawingWorld world(TwoWalls());
    const std::size_t voices = world.Voices();
    // The line covers the 11 points from column 5 to column 15 and is released with its end on B,
    // a different wall from A, so it meets the conditions for being kept.
    world.Drag({{5, 15}, {8, 15}, {12, 15}, {15, 15}});
    ASSERT_EQ(world.completed.size(), 1U);
    CrossLine* line = world.completed[0].Get();
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(world.Drawer().IsDrawProcess());
    EXPECT_TRUE(line->HitWall);
    EXPECT_EQ(line->StartGridPoint, (GridPoint{5, 15}));
    EXPECT_EQ(line->EndGridPoint(), (GridPoint{15, 15}));
    // The dots belong to the drawing phase; on a kept line all three are hidden.
    EXPECT_FALSE(Active(line->StartDotGO));
    EXPECT_FALSE(Active(line->EndDotGO));
    EXPECT_FALSE(Active(line->EndHitUnitDotGO));
    EXPECT_EQ(world.DrawSounds(), 0);
    EXPECT_EQ(world.Voices(), voices + 2) << "the start and finish effects; the drawing loop has stopped";
    // The rail spans the posts: 10 cells of 0.25 along a row.
    EXPECT_NEAR(line->MiddleElement()->GetTransform().LocalScale().x, 2.5f, 1e-4);

    // Further frames and a stray release hand nothing more over; the line stays on the board.
    world.Up({15, 15});
    world.Step(3);
    EXPECT_EQ(world.completed.size(), 1U);
    // The size alone would not show that the line still exists, since the entry is a reference to
    // it; it has to be set as well.
    EXPECT_TRUE(world.completed[0]);
    EXPECT_EQ(world.Lines().size(), 1U);
}

// One drag that must leave no line behind: the level, the pointer path, and the state expected
// just before the release.
struct DropCase {
    const char* name;
    std::vector<LevelLineObstacleConfig> walls;
    std::vector<UnitConfig> units;
    std::vector<GridPoint> path;
    GridPoint end;       // where the line ended at the last move
    // True when a unit stopped the end, which shows the hit-unit dot in place of the plain end
    // dot.
    bool hitUnit;
    std::size_t haptics; // with vibration on
};

class DroppedLine : public testing::TestWithParam<DropCase> {};

TEST_P(DroppedLine, IsRemovedSilentlyWhenTheFingerLifts)
{
    const DropCase& c = GetParam();
    DrawingWorld world(MakeLevel(c.walls, c.units));
    const std::size_t voices = world.Voices();
    // The events are sent one by one and not through Drag, because the line has to be examined
    // before the release removes it.
    world.Down(c.path.front());
    ASSERT_TRUE(world.Drawer().IsDrawProcess());
    for (std::size_t i = 1; i < c.path.size(); ++i) {
        world.Move(c.path[i]);
    }
    CrossLine* line = world.Drawer().DrawProcessLine();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->EndGridPoint(), c.end);
    // In FourPoints and AlongTheStartWall the end does lie on a wall and the flag is still false,
    // so it stands for an end that lets the line be kept and not for mere contact.
    EXPECT_FALSE(line->HitWall);
    EXPECT_EQ(Active(line->EndHitUnitDotGO), c.hitUnit);
    EXPECT_EQ(Active(line->EndDotGO), !c.hitUnit);

    world.Up(c.path.back());
    EXPECT_TRUE(world.completed.empty());
    EXPECT_TRUE(world.Lines().empty());
    EXPECT_EQ(world.DrawSounds(), 0);
    EXPECT_EQ(world.Voices(), voices + 1) << "only the start effect; no finish";
    // The one pattern expected in each case is that of the start; neither a unit, nor the start
    // wall, nor a wall reached too soon adds another.
    EXPECT_EQ(world.Haptics().played.size(), c.haptics);
}

// Each case breaks a condition for keeping a line: no wall at the end, too few points, a unit in
// the way, or the same wall at both ends.
INSTANTIATE_TEST_SUITE_P(
    Cases, DroppedLine,
    testing::Values(
        DropCase{"OpenGround", {Wall(5, 10, 5, 25), Wall(15, 10, 15, 25)}, {}, {{5, 15}, {8, 15}, {10, 15}},
                 {10, 15}, false, 1},
        // (5,15) to (8,15) covers four points: it reaches wall B but is too short, and no haptic tells of it.
        DropCase{"FourPoints", {Wall(5, 10, 5, 25), Wall(8, 10, 8, 25)}, {}, {{5, 15}, {7, 15}, {8, 15}}, {8, 15},
                 false, 1},
        // A unit at (10,15) takes columns 9 to 11 of rows 15 and 16: the end stops at its first point.
        DropCase{"UnitOnTheWay", {Wall(5, 10, 5, 25), Wall(15, 10, 15, 25)}, {UnitAt(10, 15, false)},
                 {{5, 15}, {7, 15}, {15, 15}}, {9, 15}, true, 1},
        // A unit beside wall B shares the point (15,15) with it; the unit wins it and the point before it.
        DropCase{"UnitOnTheEndWall", {Wall(5, 10, 5, 25), Wall(15, 10, 15, 25)}, {UnitAt(15, 14, true)},
                 {{5, 15}, {7, 15}, {15, 15}}, {14, 15}, true, 1},
        // A line along its own wall ends on it: A to A is never kept.
        DropCase{"AlongTheStartWall", {Wall(5, 10, 5, 25)}, {}, {{5, 10}, {5, 18}, {5, 25}}, {5, 25}, false, 1}),
    [](const testing::TestParamInfo<DropCase>& p) { return p.param.name; });

TEST(LinesDrawerTest, TheFreeEndFollowsTheFingerAndACutEndPointsAtIt)
{
    DrawingWorld world(TwoWalls({}, {UnitAt(10, 18, false)}));
    world.Down({5, 15});
    CrossLine* line = world.Drawer().DrawProcessLine();
    ASSERT_NE(line, nullptr);
    // Between grid points in open ground the end is exactly under the finger.
    const Engine::Render::ScreenPoint between = world.ScreenOf({8, 16}) + Engine::Vector2{4, -3};
    world.Input().InjectPointerMove(between);
    // An event injected directly is not followed by a frame as it is in Move, so the frame has to
    // be run here.
    world.Step();
    const Engine::Vector3 finger = world.Camera().ScreenToWorldPoint(between);
    EXPECT_NEAR(line->EndPoint().x, finger.x, 1e-5);
    EXPECT_NEAR(line->EndPoint().y, finger.y, 1e-5);
    EXPECT_EQ(line->EndGridPoint(), Utils::ConvertWorldPositionToGridPosition(finger));

    // Towards (14,21) the line meets the unit's block at (10,18), off the straight way to the finger: the end
    // is drawn on the way to the finger, as far from the start as that point.
    world.Move({14, 21});
    ASSERT_TRUE(Active(line->EndHitUnitDotGO));
    const GridPoint cut = line->EndGridPoint();
    EXPECT_EQ(cut, (GridPoint{10, 18}));
    const Engine::Vector2 start = line->StartPoint();
    const Engine::Vector2 end = line->EndPoint() - start;
    const Engine::Vector3 toFinger = Utils::ConvertGridPositionToWorldPosition({14, 21}) - Utils::ConvertGridPositionToWorldPosition({5, 15});
    // In cells the cut lies at (5,3) from the start and the finger at (9,6). The cross product 5 *
    // 6 - 3 * 9 = 3 is not zero, so the cut point is off the ray and the checks below can tell the
    // two apart.
    const Engine::Vector3 toCut = Utils::ConvertGridPositionToWorldPosition(cut) - Utils::ConvertGridPositionToWorldPosition({5, 15});
    EXPECT_NEAR(end.x * toFinger.y - end.y * toFinger.x, 0.0f, 1e-4) << "on the ray to the finger";
    // A zero cross product also fits a line pointing the opposite way; the positive dot product
    // rules that out.
    EXPECT_GT(end.x * toFinger.x + end.y * toFinger.y, 0.0f);
    // The distance is the square root of 34 cells, about 5.83, which at 0.25 per cell is about
    // 1.46 in the world.
    EXPECT_NEAR(end.Length(), toCut.Length(), 1e-4);
    // Turning that length from the cut's direction to the finger's shifts the end by about 0.07,
    // well over the limit used here.
    EXPECT_GT((end - Engine::Vector2{toCut.x, toCut.y}).Length(), 0.01f) << "not at the cut point itself";
}

TEST(LinesDrawerTest, TheStartWallNeverCutsTheLine)
{
    // Wall A runs from (5,10) up to (5,14); the line leaves it upwards and ends on wall B across row 20.
    DrawingWorld world(MakeLevel({Wall(5, 10, 5, 14), Wall(0, 20, 10, 20)}));
    // The way up passes the points (5,11) to (5,14), which are still on wall A. If the start wall
    // counted as an obstacle the end would stop there and never reach row 20.
    world.Drag({{5, 10}, {5, 16}, {5, 20}});
    ASSERT_EQ(world.completed.size(), 1U);
    EXPECT_EQ(world.completed[0]->EndGridPoint(), (GridPoint{5, 20}));
}

// ---- haptics ----

class HapticPerWall : public testing::TestWithParam<bool> {};

// With vibration on the count goes 1 at the start, 2 on reaching B, still 2 while sliding along B
// and after leaving it, and 3 on coming back. With vibration off it stays at 0.
TEST_P(HapticPerWall, FiresOnceEachTimeTheEndReachesAWall)
{
    const bool vibro = GetParam();
    DrawingWorld world(TwoWalls());
    // Set before the press, since starting a line already plays a haptic.
    world.Model().Vibro(vibro);
    // A lambda, so that each check reads the count of that moment.
    const auto played = [&] { return world.Haptics().played.size(); };
    world.Down({5, 15});
    EXPECT_EQ(played(), vibro ? 1U : 0U);
    world.Move({15, 15});
    world.Move({15, 14});
    world.Move({15, 17});
    EXPECT_EQ(played(), vibro ? 2U : 0U) << "moving along wall B keeps the end on it";
    // Column 11 is open ground, so the end leaves B and the next arrival counts as a new one.
    world.Move({11, 15});
    EXPECT_EQ(played(), vibro ? 2U : 0U);
    world.Move({15, 15});
    EXPECT_EQ(played(), vibro ? 3U : 0U) << "back on B after leaving it";
    // With vibration off the list is empty and the loop checks nothing; the counts above cover
    // that case.
    for (auto pattern : world.Haptics().played) {
        EXPECT_EQ(pattern, Engine::Platform::HapticPattern::MediumImpact);
    }
}

INSTANTIATE_TEST_SUITE_P(Vibro, HapticPerWall, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "On" : "Off"; });

// ---- markers and the tips of long walls ----

TEST(LinesDrawerTest, TheTipOfALongWallMidLineShowsAMarkerThatStaysOnTheKeptLine)
{
    // Wall C (id 3) runs up from (12,15), on the line's row; B is at column 20.
    DrawingWorld world(MakeLevel({Wall(5, 10, 5, 25), Wall(20, 10, 20, 25), Wall(12, 15, 12, 22)}));
    world.Down({5, 15});
    world.Move({8, 15});
    // One jump from column 8 to column 20 carries the end past C without a stop beside its tip.
    // The next test creeps along the same row and gets the opposite result, so the size of the
    // steps matters here.
    world.Move({20, 15});
    CrossLine* line = world.Drawer().DrawProcessLine();
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->HitWall);
    EXPECT_EQ(line->EndGridPoint(), (GridPoint{20, 15})) << "the tip of C does not cut the line";
    // Only C gets a marker; A and B, where the line starts and ends, get none.
    ASSERT_EQ(world.Drawer().CrossingDotsMiddles().size(), 1U);
    const auto& marker = world.Drawer().CrossingDotsMiddles()[0];
    EXPECT_EQ(marker.LineIdx, 3);
    EXPECT_EQ(marker.MiddleGridPos, (GridPoint{12, 15}));
    ASSERT_TRUE(marker.DotGO);
    EXPECT_TRUE(marker.DotGO->ActiveSelf());
    // On the drawn rail next to C: column 12 of row 15, lifted by the perspective correction.
    const Engine::Vector3 at = marker.DotGO->GetTransform().Position();
    // With cells of 0.25, column 12 gives 12 * 0.25 = 3.0 and row 15 gives 3.75, which the factor
    // 1.3 raises to 4.875.
    EXPECT_NEAR(at.x, 3.0f, 1e-4);
    EXPECT_NEAR(at.y, 3.75f * 1.3f, 1e-4);
    // Markers are rebuilt on each move, not piled up.
    world.Move({20, 16});
    world.Move({20, 15});
    EXPECT_EQ(world.CountUnderCrossings("Marker"), 1);

    world.Up({20, 15});
    ASSERT_EQ(world.completed.size(), 1U);
    // The markers of the drawing phase leave the crossings root on release, and the kept line
    // carries its own copy as a child under another name.
    EXPECT_EQ(world.CountUnderCrossings("Marker"), 0);
    Engine::GameObject* finalMarker = world.completed[0]->GetGameObject().FindChild("MarkerFinal");
    ASSERT_NE(finalMarker, nullptr);
    EXPECT_TRUE(finalMarker->ActiveSelf());
    EXPECT_NEAR(finalMarker->GetTransform().Position().x, 3.0f, 1e-4);
    EXPECT_NEAR(finalMarker->GetTransform().Position().y, 3.75f * 1.3f, 1e-4);
}

TEST(LinesDrawerTest, TheTipOfALongWallCountsNextToWhereTheLineEndedLastTime)
{
    DrawingWorld world(MakeLevel({Wall(5, 10, 5, 25), Wall(20, 10, 20, 25), Wall(12, 15, 12, 22)}));
    // Creeping along the row, the end reaches C's tip from the point before it: the tip counts there.
    world.Drag({{5, 15}, {8, 15}, {11, 15}, {12, 15}, {16, 15}, {20, 15}});
    ASSERT_EQ(world.completed.size(), 1U);
    // The later moves to columns 16 and 20 do not pull the end along, because C now cuts the line.
    // The 8 points from column 5 to 12 are enough, and C is not the start wall, so the line is
    // kept.
    EXPECT_EQ(world.completed[0]->EndGridPoint(), (GridPoint{12, 15}));
    // C is where this line ends and not a wall it passes, so there is nothing to mark.
    EXPECT_EQ(world.completed[0]->GetGameObject().FindChild("MarkerFinal"), nullptr);
}

TEST(LinesDrawerTest, OneMarkerStepAddsAMarkerForAnotherWallBesideTheLine)
{
    // D (id 3) is a single point two rows above the line's row.
    DrawingWorld world(MakeLevel({Wall(5, 10, 5, 25), Wall(20, 10, 20, 25), Wall(12, 17, 12, 17)}));
    world.Down({5, 15});
    world.Move({20, 15});
    // D on row 17 is too far from row 15 for an ordinary move to mark it, so the marker found
    // below can only come from the direct call.
    ASSERT_TRUE(world.Drawer().CrossingDotsMiddles().empty());
    // The step is called by itself with 12 and 16, one row below D, which brings the wall within
    // its reach.
    world.Drawer().CheckMiddlePoints(12, 16, 2);
    ASSERT_EQ(world.Drawer().CrossingDotsMiddles().size(), 1U);
    EXPECT_EQ(world.Drawer().CrossingDotsMiddles()[0].LineIdx, 3);
    EXPECT_EQ(world.CountUnderCrossings("Marker"), 1);
}

// ---- states that start nothing ----

TEST(LinesDrawerTest, ADisabledDrawerStartsNoLine)
{
    DrawingWorld world(TwoWalls());
    world.Drawer().SetEnabled(false);
    const std::size_t voices = world.Voices();
    world.Drag({{5, 15}, {10, 15}, {15, 15}});
    EXPECT_TRUE(world.completed.empty());
    EXPECT_TRUE(world.Lines().empty());
    EXPECT_EQ(world.Voices(), voices);
    EXPECT_TRUE(world.Haptics().played.empty());

    // The same drag works once the drawer is enabled again, which shows that the switch stopped
    // the first one and not its path. It also shows that disabling does not lose what Init set up.
    world.Drawer().SetEnabled(true);
    world.Drag({{5, 15}, {10, 15}, {15, 15}});
    EXPECT_EQ(world.completed.size(), 1U);
}

// ---- a second pointer while a line is drawn ----

class SecondPointer : public testing::TestWithParam<bool> {};

TEST_P(SecondPointer, IsIgnoredAndTheFirstLineIsJudgedAtItsOwnEnd)
{
    // Wall D at row 30 gives the second finger a wall to start from.
    DrawingWorld world(TwoWalls({Wall(20, 30, 30, 30)}), {.forcePointerDownDragStart = GetParam()});
    const std::size_t voices = world.Voices();
    // The highest number of drawing loops seen after any step. It catches a second loop that
    // starts and stops again before the final checks.
    int mostDrawSounds = 0;
    const auto step = [&](auto action) {
        action();
        mostDrawSounds = std::max(mostDrawSounds, world.DrawSounds());
    };
    constexpr int mouse = Engine::UI::InputSystem::kMousePointer;
    constexpr int finger = 0;
    step([&] { world.Down({5, 15}, mouse); });
    // This move stays within the two columns the start search covers to the left, so a start taken
    // at (6,15) would still snap to (5,15). The line is read only after the moves, as in the
    // StartOnDrag mode the press alone need not have begun it.
    step([&] { world.Move({6, 15}, mouse); });
    step([&] { world.Move({9, 15}, mouse); });
    CrossLine* line = world.Drawer().DrawProcessLine();
    ASSERT_NE(line, nullptr);
    // The second finger lands on wall D, where a line could start, so only the line already being
    // drawn stands in its way.
    step([&] { world.Down({25, 30}, finger); });
    step([&] { world.Move({25, 27}, finger); });
    step([&] { world.Move({25, 24}, finger); });
    EXPECT_EQ(world.Drawer().DrawProcessLine(), line);
    EXPECT_EQ(line->EndGridPoint(), (GridPoint{9, 15})) << "the second finger does not move the line";
    step([&] { world.Up({25, 24}, finger); });
    EXPECT_TRUE(world.Drawer().IsDrawProcess()) << "nor does it end it";
    // The first pointer carries on after the other has come and gone, and its line must still
    // follow it to B.
    step([&] { world.Move({15, 15}, mouse); });
    step([&] { world.Up({15, 15}, mouse); });

    ASSERT_EQ(world.completed.size(), 1U);
    // The line handed over is the very object of the first press, not a new one made along the
    // way.
    EXPECT_EQ(world.completed[0].Get(), line);
    EXPECT_EQ(line->StartGridPoint, (GridPoint{5, 15}));
    EXPECT_EQ(world.Lines().size(), 1U);
    EXPECT_EQ(mostDrawSounds, 1);
    EXPECT_EQ(world.DrawSounds(), 0);
    EXPECT_EQ(world.Voices(), voices + 2) << "one start effect, one finish effect, no loop left";
}

INSTANTIATE_TEST_SUITE_P(Modes, SecondPointer, testing::Bool(), [](const testing::TestParamInfo<bool>& p) {
    return p.param ? "StartOnPointerDown" : "StartOnDrag";
});

TEST(LinesDrawerTest, AStartWhileDrawingIsIgnoredByTheDrawerItself)
{
    DrawingWorld world(TwoWalls({Wall(20, 30, 30, 30)}));
    world.Down({5, 15});
    world.Move({9, 15});
    CrossLine* line = world.Drawer().DrawProcessLine();
    ASSERT_NE(line, nullptr);
    // The handler is called directly, past the drag listener, so this checks the drawer's own
    // guard. The point lies on the extra wall, where a start would otherwise succeed.
    world.Drawer().DragListenerOnOnStartDragGraphic(world.ScreenOf({25, 30}));
    world.Step();
    EXPECT_EQ(world.Drawer().DrawProcessLine(), line);
    EXPECT_EQ(line->StartGridPoint, (GridPoint{5, 15}));
    EXPECT_EQ(world.Lines().size(), 1U);
    EXPECT_EQ(world.DrawSounds(), 1);
    // The ignored start must not disturb the running line, which can still be finished on B.
    world.Move({15, 15});
    world.Up({15, 15});
    EXPECT_EQ(world.completed.size(), 1U);
    EXPECT_EQ(world.DrawSounds(), 0);
}

// SDL reports window pixels with y growing downwards and touches as fractions of the window.
void PushMouse(Uint32 type, Engine::Render::ScreenPoint at)
{
    SDL_Event event{};
    event.type = type;
    // Adding a half before the cast rounds to the nearest pixel. The height 960 is that of the
    // fixture's window, so a point 200 pixels above the bottom becomes 760 from the top.
    const int x = static_cast<int>(at.x + 0.5f);
    const int y = 960 - static_cast<int>(at.y + 0.5f);
    // SDL_Event is a union, so only the member that matches the type may be filled in. A motion
    // event also has to say that the left button is held.
    if (type == SDL_MOUSEMOTION) {
        event.motion.state = SDL_BUTTON_LMASK;
        event.motion.x = x;
        event.motion.y = y;
    } else {
        event.button.button = SDL_BUTTON_LEFT;
        event.button.x = x;
        event.button.y = y;
    }
    // SDL_PushEvent returns 1 on success, 0 when a filter dropped the event and a negative number
    // on an error. The ASSERT returns from this helper only; the calling test goes on, marked as
    // failed.
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void PushFinger(Uint32 type, SDL_FingerID finger, Engine::Render::ScreenPoint at)
{
    SDL_Event event{};
    event.type = type;
    event.tfinger.fingerId = finger;
    // Divided by the fixture's window size: the point (270, 240) becomes 0.5 across and 1 - 240 /
    // 960 = 0.75 down.
    event.tfinger.x = at.x / 540.0f;
    event.tfinger.y = 1.0f - at.y / 960.0f;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

TEST(LinesDrawerTest, PlatformMouseEventsDrawALineThatAFingerCannotTakeOver)
{
    DrawingWorld world(TwoWalls({Wall(20, 30, 30, 30)}));
    PushMouse(SDL_MOUSEBUTTONDOWN, world.ScreenOf({5, 15}));
    // Pushed events wait in SDL's queue until Step runs a frame, so the press and the move are
    // handled in the same frame, unlike with Down and Move.
    PushMouse(SDL_MOUSEMOTION, world.ScreenOf({9, 15}));
    world.Step();
    ASSERT_TRUE(world.Drawer().IsDrawProcess());
    // The whole touch, from landing on the extra wall to lifting, happens within one frame while
    // the mouse still holds its line.
    PushFinger(SDL_FINGERDOWN, 4, world.ScreenOf({25, 30}));
    PushFinger(SDL_FINGERMOTION, 4, world.ScreenOf({25, 26}));
    PushFinger(SDL_FINGERUP, 4, world.ScreenOf({25, 26}));
    world.Step();
    EXPECT_TRUE(world.Drawer().IsDrawProcess());
    EXPECT_EQ(world.Drawer().DrawProcessLine()->StartGridPoint, (GridPoint{5, 15}));
    PushMouse(SDL_MOUSEMOTION, world.ScreenOf({15, 15}));
    PushMouse(SDL_MOUSEBUTTONUP, world.ScreenOf({15, 15}));
    world.Step();
    ASSERT_EQ(world.completed.size(), 1U);
    EXPECT_EQ(world.completed[0]->EndGridPoint(), (GridPoint{15, 15}));
    EXPECT_EQ(world.Lines().size(), 1U);
    EXPECT_EQ(world.DrawSounds(), 0);
}

// ---- set-up and teardown ----

TEST(LinesDrawerTest, InitRefusesMissingServicesAndUnknownSkins)
{
    DrawingWorld world(TwoWalls());
    LinesDrawer& drawer = world.Drawer();
    auto walls = [](GridPoint, bool) { return HasBorderResult(); };
    auto units = [](GridPoint) { return HasBorderResult(); };
    // Each call leaves out one required argument and passes the others, so a throw can be traced
    // to the missing one.
    EXPECT_THROW(drawer.Init(nullptr, &world.Model(), &world.Sounds(), "Meadow", walls, units, {}), std::invalid_argument);
    EXPECT_THROW(drawer.Init(&world.Configs(), nullptr, &world.Sounds(), "Meadow", walls, units, {}), std::invalid_argument);
    EXPECT_THROW(drawer.Init(&world.Configs(), &world.Model(), nullptr, "Meadow", walls, units, {}), std::invalid_argument);
    EXPECT_THROW(drawer.Init(&world.Configs(), &world.Model(), &world.Sounds(), "Meadow", {}, units, {}),
                 std::invalid_argument);
    // Written out instead of EXPECT_THROW because the message is checked too: it has to contain
    // the skin's name in quotes.
    try {
        drawer.Init(&world.Configs(), &world.Model(), &world.Sounds(), "Moon", walls, units, {});
        ADD_FAILURE() << "an unknown skin was accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("\"Moon\""), std::string::npos) << error.what();
    }
    // The refused calls changed nothing: the drawer still draws with what the first Init gave it.
    world.Drag({{5, 15}, {10, 15}, {15, 15}});
    // The refused calls passed an empty completion callback and the substitute wall and unit
    // checks. A line that still arrives in `completed` shows that none of these replaced the first
    // set.
    EXPECT_EQ(world.completed.size(), 1U);
}

TEST(LinesDrawerTest, ADrawerGoneMidLineLeavesNoLoopingSound)
{
    DrawingWorld world(TwoWalls());
    const std::size_t voices = world.Voices();
    world.Down({5, 15});
    world.Move({10, 15});
    ASSERT_EQ(world.DrawSounds(), 1);
    world.Drawer().GetGameObject().Destroy();
    // Destroy is followed by a frame so that the removal is carried out before the checks.
    world.Step();
    EXPECT_EQ(world.DrawSounds(), 0);
    EXPECT_TRUE(world.Lines().empty());
    EXPECT_EQ(world.Voices(), voices + 1) << "only the start effect is left";
    // The drag listener sits on the board object, which still exists, so this release arrives with
    // no drawer left to handle it and must hand nothing over.
    world.Up({15, 15});
    EXPECT_TRUE(world.completed.empty());
}

} // namespace
