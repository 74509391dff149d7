/*
 * Tests which zombie and human pairs a PathBoard forms, which cells its units cover, and how walls
 * and drawn lines decide whether a pair has a path. Boards come from a LevelConfig or straight
 * from walls and BoardUnits, and pairs are compared by unit index. Hidden units cover cells from
 * the start but join no pair until DiscoverHiddenUnits is called. SetNotWalkable brings the pairs
 * of an existing board up to date, so they can be read again right after it.
 */
#include "game/board/PathBoard.hpp"

#include "game/board/BoardTestSupport.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>

using BoardTestSupport::Wall;

namespace {

UnitConfig At(int x, int y, bool zombie)
{
    UnitConfig unit;
    unit.X = x;
    unit.Y = y;
    unit.Zombie = zombie;
    return unit;
}

// Reduces each pair to its zombie and human indexes into Units(), zombie first. The board's order
// is kept, so the comparisons also fix the order in which pairs are formed.
std::vector<std::pair<int, int>> PairsOf(const PathBoard& board)
{
    std::vector<std::pair<int, int>> pairs;
    for (const PathBoard::Pair& pair : board.Pairs()) {
        pairs.emplace_back(pair.Zombie, pair.Human);
    }
    return pairs;
}

// Zombie 0 and humans 1, 2 in the open; hidden zombie 3 and hidden human 4.
LevelConfig LevelWithBushes()
{
    LevelConfig level;
    level.Units = {At(2, 2, true), At(30, 2, false), At(30, 30, false)};
    // The feature is optional in the config, so it has to be given a value before its hidden units
    // can be set.
    level.UnitsInBushsFeatureConfig.emplace();
    level.UnitsInBushsFeatureConfig->HiddenUnits = {At(15, 15, true), At(15, 30, false)};
    return level;
}

TEST(PathBoard, ALevelsHiddenUnitsFollowItsUnitsAndWaitForTheBushesToOpen)
{
    PathBoard board(LevelWithBushes());
    ASSERT_EQ(board.Units().size(), 5U);
    const std::vector<std::pair<GridPoint, bool>> expected{
        {{2, 2}, false}, {{30, 2}, false}, {{30, 30}, false}, {{15, 15}, true}, {{15, 30}, true}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(board.Units()[i].Point, expected[i].first) << i;
        EXPECT_EQ(board.Units()[i].Hidden, expected[i].second) << i;
    }
    EXPECT_EQ(PairsOf(board), (std::vector<std::pair<int, int>>{{0, 1}, {0, 2}}));
    // A bush covers its block for line drawing before it opens.
    EXPECT_TRUE(board.HasUnit({16, 16}).HasIntersection);
    // A block spans x - 1 to x + 1 and y to y + 1. The unit at (15, 30) covers columns 14 to 16
    // and rows 30 and 31, so this probe is a corner of it, as (16, 16) is for (15, 15).
    EXPECT_TRUE(board.HasUnit({14, 31}).HasIntersection);

    board.DiscoverHiddenUnits();
    // Each hidden unit meets the units that were visible before, never the other hidden one.
    EXPECT_EQ(PairsOf(board), (std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {3, 1}, {3, 2}, {0, 4}}));
    for (const PathBoard::Pair& pair : board.Pairs()) {
        EXPECT_TRUE(pair.hasPath());
        EXPECT_EQ(pair.ZombiePoint, board.Units()[static_cast<std::size_t>(pair.Zombie)].Point);
        EXPECT_EQ(pair.HumanPoint, board.Units()[static_cast<std::size_t>(pair.Human)].Point);
    }
    for (const BoardUnit& unit : board.Units()) {
        EXPECT_FALSE(unit.Hidden);
    }
    // The bushes open once: a second call only recomputes.
    board.DiscoverHiddenUnits();
    EXPECT_EQ(board.Pairs().size(), 5U);
}

TEST(PathBoard, UnitsAtTheEndsOfTheIntRangeCoverNothingAndOffBoardUnitsCoverTheirBlocksOnBoardPart)
{
    // One step past either limit overflows an int, so these units show that working out a block's
    // neighbouring cells copes with the extremes.
    const int big = std::numeric_limits<int>::max();
    const int small = std::numeric_limits<int>::min();
    LevelConfig level;
    level.Units = {At(big, big, true), At(small, small, false), At(big, small, true), At(small, big, false),
                   At(-1, 39, false), At(34, 0, false)};
    PathBoard board(level);
    // The board has columns 0 to 33 and rows 0 to 39. The unit at (-1, 39) reaches columns -2 to 0
    // and rows 39 and 40, leaving only (0, 39); the one at (34, 0) leaves (33, 0) and (33, 1).
    const std::vector<std::pair<GridPoint, bool>> cases{
        {{0, 0}, false},  {{33, 39}, false}, {{0, 39}, true},  {{1, 39}, false},
        {{33, 0}, true},  {{33, 1}, true},   {{32, 0}, false}, {{0, 38}, false},
    };
    for (const auto& [pos, hit] : cases) {
        EXPECT_EQ(board.HasUnit(pos).HasIntersection, hit) << pos.x << "," << pos.y;
    }
    for (const PathBoard::Pair& pair : board.Pairs()) {
        EXPECT_FALSE(pair.hasPath()) << "no unit off the board has a path";
    }
}

TEST(PathBoard, AnEmptyBushCoversItsBlockAndIsNeverPaired)
{
    PathBoard board({}, {{{2, 2}, true, false, false}, {{30, 2}, false, false, false}, {{15, 15}, false, true, true}});
    EXPECT_TRUE(board.HasUnit({15, 16}).HasIntersection);
    board.DiscoverHiddenUnits();
    // Index 2 is not marked as a zombie, so if the empty bush were treated as a human, {0, 2}
    // would appear here too.
    EXPECT_EQ(PairsOf(board), (std::vector<std::pair<int, int>>{{0, 1}}));
}

TEST(PathBoard, PathsFollowTheDrawnLinesOfThePlainBoard)
{
    // A wall across the board but for a gap at the right edge; a line closes the gap.
    PathBoard board({Wall(0, 20, 30, 20)}, {{{5, 30}, true, false, false}, {{5, 5}, false, false, false}});
    ASSERT_TRUE(board.Pairs()[0].hasPath());
    EXPECT_EQ(board.Pairs()[0].Path->front(), (GridPoint{5, 30}));
    EXPECT_EQ(board.Pairs()[0].Path->back(), (GridPoint{5, 5}));
    EXPECT_EQ(board.LastSearchCount(), 1);
    // The wall ends at column 30, so the line over columns 31 to 33 fills the whole gap.
    board.SetNotWalkable({31, 20}, {33, 20});
    EXPECT_FALSE(board.Pairs()[0].hasPath());
    // Path holds a value even though there is no way through, so hasPath() is the test to use, not
    // the optional itself.
    EXPECT_TRUE(board.Pairs()[0].Path.has_value());
    EXPECT_EQ(board.LastSearchCount(), 0) << "the two sides are known apart without a search";
    EXPECT_EQ(board.HasBorder({10, 20}, false).LineId, 1);
    EXPECT_FALSE(board.HasBorder({32, 20}, false).HasIntersection) << "a drawn line is no wall";
}

} // namespace
