#include "game/board/LineRules.hpp"

#include "game/board/BoardTestSupport.hpp"
#include "game/board/PathBoard.hpp"
#include "game/board/UnitsPathChecker.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// The game's own board rules over walls added one by one and units as plain points; the board is made anew
// once walls or units change, as a level's board is made once its pieces are placed.
class Board {
public:
    int AddWall(GridPoint a, GridPoint b)
    {
        _walls.push_back(BoardTestSupport::Wall(a.x, a.y, b.x, b.y));
        _board.reset();
        return static_cast<int>(_walls.size());
    }
    void AddUnit(GridPoint p)
    {
        _units.push_back({p, false, false, false});
        _board.reset();
    }

    LineRules::CheckObstacleHandler Walls() const
    {
        return [board = Current()](GridPoint p, bool ignore) { return board->HasBorder(p, ignore); };
    }
    LineRules::CheckUnitHandler Units() const
    {
        return [board = Current()](GridPoint p) { return board->HasUnit(p); };
    }

private:
    std::shared_ptr<const PathBoard> Current() const
    {
        if (!_board) {
            _board = std::make_shared<const PathBoard>(_walls, _units);
        }
        return _board;
    }

    std::vector<LevelLineObstacleConfig> _walls;
    std::vector<BoardUnit> _units;
    mutable std::shared_ptr<const PathBoard> _board;
};

class LineRulesTest : public testing::Test {
protected:
    // Two long vertical walls, A at column 5 and B at column 20, with a line start on A.
    void SetUp() override
    {
        _a = _board.AddWall({5, 5}, {5, 25});
        _b = _board.AddWall({20, 5}, {20, 25});
    }

    LineRules::LineUpdate Drag(GridPoint finger, GridPoint previousEnd = {0, 0}) const
    {
        return LineRules::Update(finger, _start, previousEnd, _a, _board.Walls(), _board.Units());
    }

    Board _board;
    int _a = 0;
    int _b = 0;
    GridPoint _start{5, 15};
};

TEST_F(LineRulesTest, StartSnapsOnlyWithinTheLopsidedBlock)
{
    const auto onWall = LineRules::SnapStart({5, 9}, _board.Walls());
    ASSERT_TRUE(onWall);
    EXPECT_EQ(onWall->Point, (GridPoint{5, 9}));
    EXPECT_EQ(onWall->Wall.LineId, _a);

    // The block reaches 3 to the right and up, only 2 to the left and down.
    const GridPoint touch{15, 15};
    for (auto [wall, found] : {std::pair{GridPoint{18, 15}, true}, {GridPoint{15, 18}, true},
                               {GridPoint{12, 15}, false}, {GridPoint{15, 12}, false}}) {
        Board board;
        board.AddWall(wall, wall);
        const auto start = LineRules::SnapStart(touch, board.Walls());
        EXPECT_EQ(start.has_value(), found) << wall.x << "," << wall.y;
        if (start) {
            EXPECT_EQ(start->Point, wall);
        }
    }
    // Equally near wall points: the later one in x-outer, y-inner order wins.
    Board tie;
    tie.AddWall({15, 17}, {15, 17});
    tie.AddWall({17, 15}, {17, 15});
    EXPECT_EQ(LineRules::SnapStart(touch, tie.Walls())->Point, (GridPoint{17, 15}));
    // A nearer point beats a later farther one.
    tie.AddWall({14, 14}, {14, 14});
    EXPECT_EQ(LineRules::SnapStart(touch, tie.Walls())->Point, (GridPoint{14, 14}));
}

TEST_F(LineRulesTest, EndSnapsToTheThreeByThreeBlock)
{
    EXPECT_EQ(LineRules::SnapEnd({20, 9}, _board.Walls()), (GridPoint{20, 9}));
    EXPECT_EQ(LineRules::SnapEnd({21, 9}, _board.Walls()), (GridPoint{20, 9}));
    // Only B's top point is within reach.
    EXPECT_EQ(LineRules::SnapEnd({19, 26}, _board.Walls()), (GridPoint{20, 25}));
    EXPECT_EQ(LineRules::SnapEnd({22, 9}, _board.Walls()), (GridPoint{22, 9}));
}

TEST_F(LineRulesTest, LineEndsOnTheWallNearestItsStart)
{
    const auto onB = Drag({20, 15});
    EXPECT_TRUE(onB.LineCut.HitWall);
    EXPECT_FALSE(onB.LineCut.HitUnit);
    EXPECT_EQ(onB.LineCut.EndLineId, _b);
    EXPECT_EQ(onB.LineCut.HitWallPosition, (GridPoint{20, 15}));
    EXPECT_EQ(onB.LineLength, 16);

    // The finger beyond B: the walk from the finger back to the start stops the line at B.
    const auto beyond = Drag({27, 15});
    EXPECT_TRUE(beyond.LineCut.HitWall);
    EXPECT_EQ(beyond.LineCut.HitWallPosition, (GridPoint{20, 15}));

    // Open ground: the end follows the finger and nothing is hit.
    const auto open = Drag({12, 18});
    EXPECT_FALSE(open.LineCut.HitWall);
    EXPECT_EQ(open.LineCut.HitWallPosition, (GridPoint{12, 18}));
    EXPECT_EQ(open.LineCut.EndLineId, -1);
}

TEST_F(LineRulesTest, StartWallNeverCutsAndNoWallCutsNextToTheStart)
{
    // Back onto A itself: never kept.
    const auto sameWall = Drag({5, 22});
    EXPECT_FALSE(sameWall.LineCut.HitWall);
    // A short wall touching the start's neighbour does not cut there.
    const int c = _board.AddWall({6, 14}, {6, 16});
    const auto past = Drag({20, 15});
    EXPECT_TRUE(past.LineCut.HitWall);
    EXPECT_EQ(past.LineCut.EndLineId, _b);
    // Two away from the start it does.
    Board board;
    const int a = board.AddWall({5, 5}, {5, 25});
    const int d = board.AddWall({7, 14}, {7, 16});
    board.AddWall({20, 5}, {20, 25});
    const auto cut = LineRules::Update({20, 15}, _start, {0, 0}, a, board.Walls(), board.Units());
    EXPECT_EQ(cut.LineCut.EndLineId, d);
    EXPECT_EQ(cut.LineCut.HitWallPosition, (GridPoint{7, 15}));
    EXPECT_FALSE(cut.LineCut.HitWall) << "covers only 3 points";
    EXPECT_EQ(c, 3);
}

TEST_F(LineRulesTest, UnitCutsAnywhereAndWinsASharedPoint)
{
    _board.AddUnit({12, 14});  // block columns 11..13, rows 14..15
    const auto blocked = Drag({20, 15});
    EXPECT_TRUE(blocked.LineCut.HitUnit);
    EXPECT_FALSE(blocked.LineCut.HitWall);
    EXPECT_TRUE(blocked.EndBlocked);
    EXPECT_EQ(blocked.LineCut.HitWallPosition, (GridPoint{11, 15}));
    // The wall found first on the walk stays as the end wall id, though the unit ends the line.
    EXPECT_EQ(blocked.LineCut.EndLineId, _b);

    Board board;
    const int a = board.AddWall({5, 5}, {5, 25});
    board.AddWall({20, 5}, {20, 25});
    board.AddUnit({20, 14});  // on B's points (19..21, 14..15)
    const auto shared = LineRules::Update({20, 15}, _start, {0, 0}, a, board.Walls(), board.Units());
    EXPECT_TRUE(shared.LineCut.HitUnit);
    EXPECT_FALSE(shared.LineCut.HitWall);
    EXPECT_EQ(shared.LineCut.HitWallPosition, (GridPoint{19, 15}));

    // The start point itself can be a unit point.
    Board start;
    const int s = start.AddWall({5, 5}, {5, 25});
    start.AddWall({20, 5}, {20, 25});
    start.AddUnit({5, 14});
    const auto atStart = LineRules::Update({20, 15}, _start, {0, 0}, s, start.Walls(), start.Units());
    EXPECT_TRUE(atStart.LineCut.HitUnit);
    EXPECT_EQ(atStart.LineCut.HitWallPosition, (GridPoint{5, 15}));
}

TEST_F(LineRulesTest, LinesOfFourPointsOrFewerAreNotKept)
{
    Board board;
    const int a = board.AddWall({5, 5}, {5, 25});
    const int near = board.AddWall({9, 10}, {9, 20});
    const auto four = LineRules::Update({8, 15}, _start, {0, 0}, a, board.Walls(), board.Units());
    EXPECT_EQ(four.LineCut.EndLineId, near);
    EXPECT_EQ(four.LineLength, 5) << "snapped onto column 9: 5..9";
    EXPECT_TRUE(four.LineCut.HitWall);
    const GridPoint start{6, 11};
    Board shortBoard;
    const int s = shortBoard.AddWall({6, 5}, {6, 25});
    const int t = shortBoard.AddWall({9, 10}, {9, 12});
    const auto tooShort = LineRules::Update({9, 11}, start, {0, 0}, s, shortBoard.Walls(), shortBoard.Units());
    EXPECT_EQ(tooShort.LineLength, 4);
    EXPECT_EQ(tooShort.LineCut.EndLineId, t);
    EXPECT_FALSE(tooShort.LineCut.HitWall);
    EXPECT_TRUE(tooShort.EndBlocked) << "not kept, yet drawn as stopped by the wall";
    const auto open = LineRules::Update({12, 20}, start, {0, 0}, s, shortBoard.Walls(), shortBoard.Units());
    EXPECT_FALSE(open.EndBlocked);
}

TEST_F(LineRulesTest, TipOfALongWallInTheMiddleDoesNotCutButGetsAMarker)
{
    const int c = _board.AddWall({12, 15}, {12, 22});
    const auto update = Drag({20, 15});
    EXPECT_TRUE(update.LineCut.HitWall);
    EXPECT_EQ(update.LineCut.EndLineId, _b);
    ASSERT_EQ(update.MiddlePoints.size(), 1U);
    const auto& marker = update.MiddlePoints[0];
    EXPECT_EQ(marker.LineIdx, c);
    // (11,15) found the wall first; (12,15) and (13,15) each see two of its cells.
    EXPECT_EQ(marker.GridPos, (std::vector<GridPoint>{{11, 15}, {12, 15}, {12, 15}, {13, 15}, {13, 15}}));
    EXPECT_EQ(marker.MiddleGridPos, (GridPoint{12, 15}));
    EXPECT_NEAR(LineRules::MiddlePointFraction(_start, update.LineCut.HitWallPosition, marker.MiddleGridPos),
                7.0f / 15.0f, 1e-6);

    // A short wall (length 4, not more) is never ignored: its tip cuts the line.
    Board board;
    const int a = board.AddWall({5, 5}, {5, 25});
    board.AddWall({20, 5}, {20, 25});
    const int shortWall = board.AddWall({12, 15}, {12, 19});
    const auto cut = LineRules::Update({20, 15}, _start, {0, 0}, a, board.Walls(), board.Units());
    EXPECT_EQ(cut.LineCut.EndLineId, shortWall);
    EXPECT_EQ(cut.LineCut.HitWallPosition, (GridPoint{12, 15}));
    EXPECT_TRUE(cut.MiddlePoints.empty());
}

TEST_F(LineRulesTest, TipOfALongWallCountsWhereTheLineEndedLastTime)
{
    const int c = _board.AddWall({14, 15}, {14, 24});
    // First move onto the tip: the tip is ignored, nothing else is hit.
    const auto first = Drag({14, 15});
    EXPECT_FALSE(first.LineCut.HitWall);
    EXPECT_EQ(first.LineCut.HitWallPosition, (GridPoint{14, 15}));
    // Next move with the end still there: the tip is the end wall now.
    const auto second = Drag({14, 15}, first.LineCut.HitWallPosition);
    EXPECT_TRUE(second.LineCut.HitWall);
    EXPECT_EQ(second.LineCut.EndLineId, c);
}

TEST_F(LineRulesTest, MarkersKeepTheirDistanceFromTheEndsAndFromEachOther)
{
    Board board;
    const int a = board.AddWall({5, 5}, {5, 25});
    board.AddWall({30, 5}, {30, 25});
    board.AddWall({6, 16}, {6, 16});    // beside the line within 3 of its start
    board.AddWall({29, 16}, {29, 16});  // and of its end
    const int m = board.AddWall({14, 16}, {14, 16});
    const int n = board.AddWall({16, 16}, {16, 16});  // 2 from the first marker
    const auto update = LineRules::Update({30, 15}, _start, {0, 0}, a, board.Walls(), board.Units());
    ASSERT_TRUE(update.LineCut.HitWall);
    ASSERT_EQ(update.MiddlePoints.size(), 2U);
    EXPECT_EQ(update.MiddlePoints[0].LineIdx, m);
    EXPECT_EQ(update.MiddlePoints[0].GridPos, (std::vector<GridPoint>{{13, 15}, {14, 15}, {15, 15}}));
    EXPECT_EQ(update.MiddlePoints[0].MiddleGridPos, (GridPoint{14, 15}));
    // The second wall only gets its marker once the line is 3 away from the first marker's middle.
    EXPECT_EQ(update.MiddlePoints[1].LineIdx, n);
    EXPECT_EQ(update.MiddlePoints[1].GridPos, (std::vector<GridPoint>{{17, 15}}));
}

TEST_F(LineRulesTest, OneSearchStepWorksOnTheCallersMarkers)
{
    const int c = _board.AddWall({12, 16}, {12, 22});
    const int d = _board.AddWall({17, 14}, {17, 14});
    std::vector<LineRules::MiddlePoint> markers{{{{11, 15}}, {11, 15}, c}};
    // A point beside a wall that already has a marker joins it, and the marker's mean moves.
    LineRules::CheckMiddlePoints({12, 15}, _start, {20, 15}, _a, _b, _board.Walls(), markers);
    LineRules::CheckMiddlePoints({13, 15}, _start, {20, 15}, _a, _b, _board.Walls(), markers);
    ASSERT_EQ(markers.size(), 1U);
    EXPECT_EQ(markers[0].GridPos, (std::vector<GridPoint>{{11, 15}, {12, 15}, {13, 15}}));
    EXPECT_EQ(markers[0].MiddleGridPos, (GridPoint{12, 15}));
    // 4 away from that middle and from the line's end, another wall gets a marker of its own.
    LineRules::CheckMiddlePoints({16, 15}, _start, {20, 15}, _a, _b, _board.Walls(), markers);
    ASSERT_EQ(markers.size(), 2U);
    EXPECT_EQ(markers[1].LineIdx, d);
    EXPECT_EQ(markers[1].GridPos, (std::vector<GridPoint>{{16, 15}}));
    // Within 3 of the line's end it does not.
    markers.pop_back();
    LineRules::CheckMiddlePoints({16, 15}, _start, {18, 15}, _a, _b, _board.Walls(), markers);
    EXPECT_EQ(markers.size(), 1U);
}

TEST(LineRulesWithCheckerTest, TheCheckersTestsPlugInAsTheCallbacks)
{
    BoardTestSupport::BoardWorld world;
    world.MakeUnit(12, 20, false);
    LevelConfig level;
    level.Obstacles = {BoardTestSupport::Wall(5, 5, 5, 30), BoardTestSupport::Wall(25, 5, 25, 30),
                       BoardTestSupport::Wall(15, 15, 15, 20)};
    UnitsPathChecker checker(level, world.units, world.bushes, nullptr);
    const LineRules::CheckObstacleHandler walls = [&](GridPoint p, bool ignore) {
        return checker.HasBorder(p, ignore);
    };
    const LineRules::CheckUnitHandler units = [&](GridPoint p) { return checker.HasUnit(p); };

    const auto start = LineRules::SnapStart({7, 10}, walls);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->Point, (GridPoint{5, 10}));
    EXPECT_EQ(start->Wall.LineId, 1);
    // Across open ground to the far wall: kept.
    const auto across = LineRules::Update({24, 10}, start->Point, {0, 0}, 1, walls, units);
    EXPECT_TRUE(across.LineCut.HitWall);
    EXPECT_EQ(across.LineCut.HitWallPosition, (GridPoint{25, 10}));
    // Past the long middle wall's end (its tip at (15, 15) is ignored in the middle of the line) to the far
    // wall, with a marker beside the middle wall.
    const auto pastTip = LineRules::Update({25, 15}, {5, 15}, {0, 0}, 1, walls, units);
    EXPECT_TRUE(pastTip.LineCut.HitWall);
    EXPECT_EQ(pastTip.LineCut.EndLineId, 2);
    ASSERT_EQ(pastTip.MiddlePoints.size(), 1U);
    EXPECT_EQ(pastTip.MiddlePoints[0].LineIdx, 3);
    // Through the unit's block: cut there and not kept.
    const auto blocked = LineRules::Update({25, 21}, {5, 21}, {0, 0}, 1, walls, units);
    EXPECT_TRUE(blocked.LineCut.HitUnit);
    EXPECT_EQ(blocked.LineCut.HitWallPosition, (GridPoint{11, 21}));
    // A drawn line is no wall: it neither starts nor ends a line.
    checker.SetNotWalkable({5, 25}, {25, 25});
    EXPECT_FALSE(LineRules::SnapStart({15, 27}, walls));
}

TEST(LineRulesGeometryTest, LengthAndFraction)
{
    EXPECT_EQ(LineRules::LineLength({3, 3}, {3, 3}), 1);
    EXPECT_EQ(LineRules::LineLength({0, 0}, {4, -2}), 5);
    EXPECT_EQ(LineRules::MiddlePointFraction({2, 2}, {2, 2}, {3, 3}), 0.0f);
    EXPECT_EQ(LineRules::MiddlePointFraction({0, 0}, {4, 0}, {8, 0}), 1.0f);
    EXPECT_FLOAT_EQ(LineRules::MiddlePointFraction({0, 0}, {4, 0}, {1, 0}), 0.25f);
}

TEST(LineRulesGeometryTest, MarkerMeanDividesEachSumByTheCountTowardsZero)
{
    // 5 / 3 and 7 / 3 drop their remainders; a repeated point weighs twice.
    EXPECT_EQ(LineRules::MeanGridPoint({{1, 2}, {2, 2}, {2, 3}}), (GridPoint{1, 2}));
    EXPECT_EQ(LineRules::MeanGridPoint({{4, 4}, {4, 4}, {7, 4}}), (GridPoint{5, 4}));
    EXPECT_EQ(LineRules::MeanGridPoint({{-1, -3}, {0, 0}}), (GridPoint{0, -1}));
    EXPECT_THROW(LineRules::MeanGridPoint({}), std::invalid_argument);
}

} // namespace
