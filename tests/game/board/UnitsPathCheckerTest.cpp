/*
 * Checks which zombies are paired with which humans on a 34 by 40 grid, and whether the path found
 * for each pair is a shortest one. A test first fills _level and _world, then calls Build, and the
 * finished pairs can be read from pathsResult straight away. After that only two calls change a
 * checker here: SetNotWalkable blocks cells and DiscoverHiddenUnits appends pairs. Where exact
 * paths matter, an independent Dijkstra search over the checker's own grid gives the answer to
 * compare with.
 */
#include "game/board/UnitsPathChecker.hpp"

#include "engine/pathfinding/PathTestSupport.hpp"
#include "game/board/BoardTestSupport.hpp"
#include "game/board/PathGridDebug.hpp"
#include "game/board/Unit.hpp"
#include "game/board/UnitInBush.hpp"
#include "game/board/Utils.hpp"

#include <gtest/gtest.h>

#include <random>
#include <set>

using BoardTestSupport::BoardWorld;
using BoardTestSupport::Wall;

namespace {

class UnitsPathCheckerTest : public testing::Test {
protected:
    // Walls and units have to be in place before this call, because the tests read pathsResult
    // from the new checker without any further update step.
    std::unique_ptr<UnitsPathChecker> Build(PathGridDebug* debug = nullptr)
    {
        return std::make_unique<UnitsPathChecker>(_level, _world.units, _world.bushes, debug);
    }

    // Which pair of the result names these two units, or -1.
    static int PairIndex(const UnitsPathChecker& checker, const Unit& zombie, const Unit& human)
    {
        for (std::size_t i = 0; i < checker.pathsResult.size(); ++i) {
            const auto& pair = checker.pathsResult[i];
            if (pair.ZombieController.Get() == &zombie && pair.HumanController.Get() == &human) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    // Works on the checker's current grid, so it can be called again after each SetNotWalkable.
    // The assertions leave only this helper when they fail, which is why a caller that loops has
    // to test HasFatalFailure itself.
    void ExpectPathsMatchReference(const UnitsPathChecker& checker)
    {
        for (const PathCheckUnitsPair& pair : checker.pathsResult) {
            // Path is expected to hold a value even for a pair that cannot meet; hasPath() tells
            // the two outcomes apart.
            ASSERT_TRUE(pair.Path.has_value());
            const auto reference =
                PathTestSupport::DijkstraLength(checker.SearchGrid(), pair.ZombiePoint, pair.HumanPoint);
            ASSERT_EQ(pair.hasPath(), reference.has_value());
            if (reference) {
                const auto& grid = checker.SearchGrid();
                // Several shortest paths may exist between two points, so the path is checked for
                // being valid and for its length, not compared cell by cell with the reference.
                EXPECT_EQ(PathTestSupport::PathFault(grid, *pair.Path, pair.ZombiePoint, pair.HumanPoint), "");
                EXPECT_NEAR(Engine::Pathfinding::PathLength(*pair.Path), *reference, 1e-9);
            }
        }
    }

    // GoogleTest creates a new fixture object for each test, so units and walls never carry over
    // from one test to the next.
    BoardWorld _world;
    LevelConfig _level;
};

// Zombies and humans are created alternately, so the expected order cannot come from creation
// order alone: zombies form the outer loop and humans the inner one, giving 2 x 3 = 6 pairs.
TEST_F(UnitsPathCheckerTest, PairsEveryZombieWithEveryHumanInListOrder)
{
    Unit& h1 = _world.MakeUnit(20, 5, false);
    Unit& z1 = _world.MakeUnit(2, 2, true);
    Unit& h2 = _world.MakeUnit(20, 10, false);
    Unit& z2 = _world.MakeUnit(2, 30, true);
    Unit& h3 = _world.MakeUnit(20, 15, false);
    const auto checker = Build();
    ASSERT_EQ(checker->pathsResult.size(), 6U);
    const std::vector<std::pair<Unit*, Unit*>> expected{{&z1, &h1}, {&z1, &h2}, {&z1, &h3},
                                                        {&z2, &h1}, {&z2, &h2}, {&z2, &h3}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(checker->pathsResult[i].ZombieController.Get(), expected[i].first) << i;
        EXPECT_EQ(checker->pathsResult[i].HumanController.Get(), expected[i].second) << i;
        EXPECT_TRUE(checker->pathsResult[i].hasPath()) << i;
        // A path includes both of its end cells, and it runs from the zombie to the human.
        EXPECT_EQ(checker->pathsResult[i].Path->front(), checker->pathsResult[i].ZombiePoint);
        EXPECT_EQ(checker->pathsResult[i].Path->back(), checker->pathsResult[i].HumanPoint);
    }
}

TEST_F(UnitsPathCheckerTest, NoZombiesOrNoHumansGiveNoPairs)
{
    _world.MakeUnit(3, 3, false);
    _world.MakeUnit(8, 3, false);
    EXPECT_TRUE(Build()->pathsResult.empty());
    BoardWorld zombies;
    zombies.MakeUnit(3, 3, true);
    EXPECT_TRUE(UnitsPathChecker(_level, zombies.units, zombies.bushes, nullptr).pathsResult.empty());
    // Null lists count as empty lists, so a checker can be built without any units at all.
    EXPECT_TRUE(UnitsPathChecker(_level, nullptr, nullptr, nullptr).pathsResult.empty());
}

// With the ignore flag, a wall longer than 4 lets through its end cell and the one next to it on
// both sides. For the wall from x = 10 to 20 those are 10, 11, 19 and 20, while 12 to 18 still
// hit.
TEST_F(UnitsPathCheckerTest, HasBorderIgnoresOnlyTheEndsOfLongWalls)
{
    _level.Obstacles = {Wall(10, 5, 20, 5), Wall(10, 8, 14, 8)};
    const auto checker = Build();
    struct Case {
        GridPoint pos;
        bool ignore;
        bool hit;
        // The wall's position in Obstacles counted from 1, or -1 when nothing is hit.
        int id;
    };
    // The last three points lie outside the 34 by 40 board and must answer with no hit instead of
    // reading past the grid. (15,6) shows that a horizontal wall takes up one row only.
    const std::vector<Case> cases{
        {{10, 5}, true, false, -1}, {{11, 5}, true, false, -1}, {{19, 5}, true, false, -1},
        {{20, 5}, true, false, -1}, {{12, 5}, true, true, 1},   {{18, 5}, true, true, 1},
        {{10, 5}, false, true, 1},  {{20, 5}, false, true, 1},  {{15, 6}, false, false, -1},
        // Length exactly 4 is not longer than 4: never ignored.
        {{10, 8}, true, true, 2},   {{14, 8}, true, true, 2},
        {{-1, 5}, false, false, -1}, {{34, 5}, false, false, -1}, {{5, 40}, true, false, -1},
    };
    for (const Case& c : cases) {
        const HasBorderResult r = checker->HasBorder(c.pos, c.ignore);
        EXPECT_EQ(r.HasIntersection, c.hit) << c.pos.x << "," << c.pos.y << " ignore " << c.ignore;
        EXPECT_EQ(r.LineId, c.id) << c.pos.x << "," << c.pos.y << " ignore " << c.ignore;
    }
}

// A diagonal wall also blocks the cell above each of its own, so (5,5) to (8,8) adds (5,6), (6,7),
// (7,8) and (8,9). Without that second row the wall would consist of cells that touch only at
// their corners.
TEST_F(UnitsPathCheckerTest, DiagonalWallGetsASecondRowAndLaterWallsWinSharedCells)
{
    _level.Obstacles = {Wall(5, 5, 8, 8), Wall(3, 7, 9, 7)};
    const auto checker = Build();
    for (GridPoint p : std::vector<GridPoint>{{5, 5}, {6, 6}, {8, 8}, {5, 6}, {6, 7}, {7, 8}, {8, 9}}) {
        EXPECT_FALSE(checker->SearchGrid().IsWalkableAt(p)) << p.x << "," << p.y;
        // On row 7 the second wall has overwritten the number the diagonal one left there, as at
        // (6,7).
        const int expected = p.y == 7 ? 2 : 1;
        EXPECT_EQ(checker->ObstacleIdAt(p.x, p.y), expected) << p.x << "," << p.y;
        EXPECT_EQ(checker->HasBorder(p, false).LineId, expected);
    }
    // (7,7) lies on both walls: the later one keeps it.
    EXPECT_EQ(checker->ObstacleIdAt(7, 7), 2);
    // The diagonal takes 4 cells, its second row 4 and the flat wall 7. The walls share (6,7) and
    // (7,7), which are added back so they count once: 1360 - 13 = 1347.
    EXPECT_EQ(checker->SearchGrid().WalkableCount(), 34 * 40 - 4 - 4 - 7 + 2);
}

TEST_F(UnitsPathCheckerTest, WallPointsOffTheBoardAreSkipped)
{
    // Walls this long rule out both a cell-by-cell walk and plain int differences: from
    // -2147483647 to 1 is 2147483648 steps, one more than an int can hold.
    const int huge = std::numeric_limits<int>::max();
    // The third wall touches no cell of the board but still uses up number 3, so the two after it
    // are expected as 4 and 5.
    _level.Obstacles = {Wall(30, 3, 40, 3), Wall(2, 39, 6, 35), Wall(-5, -5, -1, -1), Wall(5, 20, huge, 20),
                        Wall(-huge, 30, 1, 30)};
    const auto checker = Build();
    for (int x = 30; x < 34; ++x) {
        EXPECT_FALSE(checker->SearchGrid().IsWalkableAt(x, 3));
    }
    EXPECT_TRUE(checker->SearchGrid().IsWalkableAt(29, 3));
    // The diagonal wall's second row starts on row 40, off the board.
    EXPECT_FALSE(checker->SearchGrid().IsWalkableAt(2, 39));
    EXPECT_FALSE(checker->SearchGrid().IsWalkableAt(3, 39));
    // This cell is not on the wall's own line, which passes through (3,38); it belongs to the
    // second row one cell higher.
    EXPECT_EQ(checker->ObstacleIdAt(3, 39), 2);
    for (int x = 5; x < 34; ++x) {
        EXPECT_EQ(checker->ObstacleIdAt(x, 20), 4);
    }
    EXPECT_EQ(checker->ObstacleIdAt(0, 30), 5);
    EXPECT_EQ(checker->ObstacleIdAt(1, 30), 5);
}

// The block reaches one column to each side of the point and one row up, never down. A unit at
// (10,10) covers columns 9 to 11 on rows 10 and 11, so (10,9) and (10,12) are free.
TEST_F(UnitsPathCheckerTest, HasUnitCoversAThreeByTwoBlockOfUnitsAndBushes)
{
    _world.MakeUnit(10, 10, true);
    _world.MakeBush(25, 30, false);
    const auto checker = Build();
    for (GridPoint hit : std::vector<GridPoint>{{9, 10}, {10, 10}, {11, 11}, {10, 11}, {24, 30}, {26, 31}}) {
        const HasBorderResult r = checker->HasUnit(hit);
        EXPECT_TRUE(r.HasIntersection) << hit.x << "," << hit.y;
        // A unit hit has no wall number, so LineId is 0 here; only a miss gives -1.
        EXPECT_EQ(r.LineId, 0);
    }
    for (GridPoint miss : std::vector<GridPoint>{{10, 9}, {12, 10}, {10, 12}, {8, 10}, {25, 29}, {-1, 10}, {10, 40}}) {
        const HasBorderResult r = checker->HasUnit(miss);
        EXPECT_FALSE(r.HasIntersection) << miss.x << "," << miss.y;
        EXPECT_EQ(r.LineId, -1);
    }
}

// Every cell of the board is compared, so the test also fails if the line blocks a cell it should
// leave open.
TEST_F(UnitsPathCheckerTest, DrawnLineBlocksItsThickCellsAndIsNeverAWall)
{
    const auto checker = Build();
    checker->SetNotWalkable({5, 20}, {25, 23});
    std::set<std::pair<int, int>> expected;
    // The thick line reports some cells more than once, and the set folds those repeats together.
    Utils::SetLineWithDethBetweenTwoPoints(5, 20, 25, 23, [&](int x, int y) { expected.insert({x, y}); });
    for (int x = 0; x < 34; ++x) {
        for (int y = 0; y < 40; ++y) {
            EXPECT_EQ(checker->SearchGrid().IsWalkableAt(x, y), expected.count({x, y}) == 0) << x << "," << y;
            // Cells blocked by a drawn line matter to the search only. HasBorder keeps answering
            // for the level's walls, so a player's line never counts as one.
            EXPECT_FALSE(checker->HasBorder({x, y}, false).HasIntersection);
        }
    }
    // Clamped at the board's edge: no cell outside is touched and nothing crashes.
    checker->SetNotWalkable({0, 0}, {0, 39});
    // Both ends lie off the board here, in opposite corners.
    checker->SetNotWalkable({-3, 50}, {40, -7});
    EXPECT_FALSE(checker->SearchGrid().IsWalkableAt(0, 39));
}

TEST_F(UnitsPathCheckerTest, LineBelowAUnitBlocksItsOwnCell)
{
    Unit& zombie = _world.MakeUnit(10, 10, true);
    Unit& human = _world.MakeUnit(20, 10, false);
    Unit& neighbour = _world.MakeUnit(21, 12, true);
    const auto checker = Build();
    // The route has to exist before the lines are drawn, otherwise its absence afterwards would
    // prove nothing.
    ASSERT_TRUE(checker->pathsResult[PairIndex(*checker, zombie, human)].hasPath());
    // The lines pass just below each unit, which HasUnit allows; their upward copies take the units' cells.
    EXPECT_FALSE(checker->HasUnit({20, 9}).HasIntersection);
    // A drawn line also blocks the rows directly above and below it, so this one on row 9 takes
    // (20,10), the human's cell, and the next one takes (10,10), the zombie's.
    checker->SetNotWalkable({15, 9}, {25, 9});
    checker->SetNotWalkable({5, 9}, {12, 9});
    EXPECT_FALSE(checker->SearchGrid().IsWalkableAt(20, 10));
    EXPECT_FALSE(checker->SearchGrid().IsWalkableAt(10, 10));
    // No zombie reaches the human, not even the one right next to it ...
    EXPECT_FALSE(checker->pathsResult[PairIndex(*checker, zombie, human)].hasPath());
    EXPECT_FALSE(checker->pathsResult[PairIndex(*checker, neighbour, human)].hasPath());
    // ... while a zombie on a blocked cell still walks away from it.
    Unit& far = _world.MakeUnit(10, 30, false);
    // The unit was created after the first checker had made its pairs, so a second checker is
    // built to get one that includes it.
    const auto again = std::make_unique<UnitsPathChecker>(_level, _world.units, _world.bushes, nullptr);
    again->SetNotWalkable({5, 9}, {12, 9});
    // The start (10,10) is blocked but (10,11) above it is open. A blocked start can be left,
    // whereas a blocked target cannot be entered.
    EXPECT_TRUE(again->pathsResult[PairIndex(*again, zombie, far)].hasPath());
    ExpectPathsMatchReference(*again);
}

TEST_F(UnitsPathCheckerTest, CorridorOpenOnlyDiagonallyIsClosed)
{
    // Column 15 is walled below row 20 and column 16 from row 20 up: (15,19) and (16,20) touch at a corner.
    _level.Obstacles = {Wall(15, 0, 15, 19), Wall(16, 20, 16, 39)};
    Unit& zombie = _world.MakeUnit(3, 25, true);
    Unit& human = _world.MakeUnit(30, 10, false);
    const auto checker = Build();
    // The only step across would be the diagonal from (15,20) to (16,19), which squeezes between
    // the two blocked corner cells and is not allowed.
    EXPECT_FALSE(checker->pathsResult[PairIndex(*checker, zombie, human)].hasPath());
    EXPECT_EQ(checker->LastSearchCount(), 0) << "the two sides are known apart without a search";
    ExpectPathsMatchReference(*checker);
}

TEST_F(UnitsPathCheckerTest, HumanOnABlockedCellCannotBeReached)
{
    // A wall whose two ends coincide still blocks its one cell.
    _level.Obstacles = {Wall(10, 10, 10, 10)};
    Unit& zombie = _world.MakeUnit(11, 10, true);
    Unit& human = _world.MakeUnit(10, 10, false);
    const auto checker = Build();
    ASSERT_TRUE(checker->pathsResult[PairIndex(*checker, zombie, human)].Path.has_value());
    // Standing right beside the target does not help, because the last step would enter a blocked
    // cell.
    EXPECT_FALSE(checker->pathsResult[PairIndex(*checker, zombie, human)].hasPath());
}

// New pairs go behind the existing ones, bush by bush. The hidden zombie meets the two visible
// humans and the hidden human meets the one visible zombie, so 2 pairs become 2 + 2 + 1 = 5. The
// two hidden units are not paired with each other.
TEST_F(UnitsPathCheckerTest, DiscoverHiddenUnitsPairsThemWithVisibleUnitsOfTheOtherKind)
{
    Unit& z1 = _world.MakeUnit(2, 2, true);
    Unit& h1 = _world.MakeUnit(30, 2, false);
    Unit& h2 = _world.MakeUnit(30, 30, false);
    UnitInBush& hiddenZombie = _world.MakeBush(15, 15, true);
    UnitInBush& hiddenHuman = _world.MakeBush(15, 30, false);
    const auto checker = Build();
    ASSERT_EQ(checker->pathsResult.size(), 2U);
    checker->DiscoverHiddenUnits();
    ASSERT_EQ(checker->pathsResult.size(), 5U);
    Unit* hz = hiddenZombie.HiddenUnit();
    Unit* hh = hiddenHuman.HiddenUnit();
    const std::vector<std::pair<Unit*, Unit*>> expected{{&z1, &h1}, {&z1, &h2}, {hz, &h1}, {hz, &h2}, {&z1, hh}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(checker->pathsResult[i].ZombieController.Get(), expected[i].first) << i;
        EXPECT_EQ(checker->pathsResult[i].HumanController.Get(), expected[i].second) << i;
        EXPECT_TRUE(checker->pathsResult[i].hasPath()) << i;
    }
    // The hidden human stands on its bush's point.
    EXPECT_EQ(checker->pathsResult[4].HumanPoint, (GridPoint{15, 30}));
}

// Three entries are easily mishandled: a destroyed unit, a bush with nobody in it, and a bush that
// has been opened before.
TEST_F(UnitsPathCheckerTest, GoneUnitsAndEmptyBushesAreNeverPairedAndBushesOpenOnce)
{
    Unit& zombie = _world.MakeUnit(2, 2, true);
    Unit& human = _world.MakeUnit(30, 2, false);
    Unit& gone = _world.MakeUnit(30, 30, false);
    UnitInBush& hidden = _world.MakeBush(15, 15, false);
    // Set up by hand, with a null hidden unit, so that the list holds a bush that has nothing to
    // discover.
    UnitInBush& empty = *_world.Runtime().Instantiate("Bush")->GetComponent<UnitInBush>();
    UnitConfig emptyAt;
    emptyAt.X = 25;
    emptyAt.Y = 20;
    empty.Init(emptyAt, "bush", nullptr);
    _world.bushes->push_back(Engine::RefTo(empty));
    gone.GetGameObject().Destroy();
    // One frame is run so that the destruction has taken effect before the checker looks at the
    // unit list.
    _world.Runtime().Step(1.0 / 60.0);

    const auto checker = Build();
    ASSERT_EQ(checker->pathsResult.size(), 1U);
    EXPECT_EQ(PairIndex(*checker, zombie, human), 0);
    EXPECT_FALSE(checker->HasUnit({30, 30}).HasIntersection);
    // An empty bush still occupies its block: (26,21) is the upper right cell of the bush at
    // (25,20).
    EXPECT_TRUE(checker->HasUnit({26, 21}).HasIntersection);
    checker->DiscoverHiddenUnits();
    // The repeated call must add nothing, or the hidden human would be paired twice and the count
    // would be 3.
    checker->DiscoverHiddenUnits();
    ASSERT_EQ(checker->pathsResult.size(), 2U);
    EXPECT_EQ(PairIndex(*checker, zombie, *hidden.HiddenUnit()), 1);
    EXPECT_EQ(checker->pathsResult[1].HumanPoint, (GridPoint{15, 15}));
    ExpectPathsMatchReference(*checker);
}

TEST_F(UnitsPathCheckerTest, RandomLevelsMatchTheReferenceAfterEveryLine)
{
    // The fixed seed makes a failure repeatable with the same compiler and standard library; the
    // distributions may give other values elsewhere.
    std::mt19937 rng(2024);
    std::uniform_int_distribution<int> xs(0, 33);
    std::uniform_int_distribution<int> ys(0, 39);
    for (int level = 0; level < 25; ++level) {
        BoardWorld world;
        LevelConfig config;
        for (int w = 0; w < 12; ++w) {
            const int x = xs(rng), y = ys(rng);
            const int kind = int(rng() % 3);
            const int length = 3 + int(rng() % 12);
            const int half = length / 2;
            // Clamping can shorten a wall to a single cell, for instance a horizontal one starting
            // at x = 33. Diagonal walls end at row 38 at most, which leaves row 39 for the end of
            // their second row.
            config.Obstacles.push_back(kind == 0   ? Wall(x, y, std::min(x + length, 33), y)
                                       : kind == 1 ? Wall(x, y, x, std::min(y + length, 39))
                                                   : Wall(x, y, std::min(x + half, 33), std::min(y + half, 38)));
        }
        for (int u = 0; u < 8; ++u) {
            // Four zombies and four humans give 16 pairs per level. Positions are not filtered, so
            // units may share a cell or stand on a wall.
            world.MakeUnit(xs(rng), ys(rng), u % 2 == 0);
        }
        UnitsPathChecker checker(config, world.units, world.bushes, nullptr);
        ExpectPathsMatchReference(checker);
        // The lines add up on the same checker, so each round tests paths that have already been
        // updated by the earlier ones.
        for (int line = 0; line < 4; ++line) {
            checker.SetNotWalkable({xs(rng), ys(rng)}, {xs(rng), ys(rng)});
            ExpectPathsMatchReference(checker);
            // A failed assertion inside the helper does not end this test, so the loops are left
            // here to avoid a flood of follow-up failures.
            if (HasFatalFailure()) {
                return;
            }
        }
    }
}

TEST_F(UnitsPathCheckerTest, DebugViewIsInitialisedFirstAndRecolouredAfterEveryChange)
{
    PathGridDebug& debug = *_world.Runtime().Instantiate("GridDebug")->GetComponent<PathGridDebug>();
    _level.Obstacles = {Wall(0, 20, 20, 20)};
    Unit& zombie = _world.MakeUnit(2, 2, true);
    Unit& human = _world.MakeUnit(6, 10, false);
    const auto checker = Build(&debug);
    // The wall already shows up before any line is drawn, so construction alone must have filled
    // the view.
    EXPECT_TRUE(debug.Item(5, 20).Occupated());
    EXPECT_FALSE(debug.Item(5, 21).Occupated());
    const auto& pair = checker->pathsResult[PairIndex(*checker, zombie, human)];
    ASSERT_TRUE(pair.hasPath());
    EXPECT_EQ(debug.Item(2, 2).Color(), PathGridDebug::OnPath);
    EXPECT_EQ(debug.Item(6, 10).Color(), PathGridDebug::OnPath);

    // The thick line covers columns 24 to 26, and its copies shifted up and down stretch column 25
    // from rows 5 to 30 to rows 4 to 31. Column 27 is the first one left free.
    checker->SetNotWalkable({25, 5}, {25, 30});
    ASSERT_EQ(debug.Lines.size(), 1U);
    EXPECT_EQ(debug.Lines[0].StartX, 25);
    EXPECT_EQ(debug.Lines[0].EndY, 30);
    for (int y = 4; y <= 31; ++y) {
        EXPECT_TRUE(debug.Item(25, y).Occupated()) << y;
    }
    EXPECT_TRUE(debug.Item(24, 10).Occupated());
    EXPECT_TRUE(debug.Item(26, 10).Occupated());
    EXPECT_FALSE(debug.Item(27, 10).Occupated());
}

} // namespace
