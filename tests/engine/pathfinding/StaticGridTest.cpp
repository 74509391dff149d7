/*
 * Checks the grid's size rules, its cell access and the bit words behind Row and Column. The same
 * cells are held by row and by column, so the tests write through SetWalkableAt and then read both
 * the cell and the raw words to see that the two agree.
 */
#include "engine/pathfinding/StaticGrid.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

using Engine::Pathfinding::StaticGrid;

namespace {

TEST(StaticGridTest, StartsWalkableAndReadsOutsideAsBlocked)
{
    StaticGrid grid(34, 40);
    EXPECT_EQ(grid.WalkableCount(), 34 * 40);
    EXPECT_TRUE(grid.IsWalkableAt(0, 0));
    EXPECT_TRUE(grid.IsWalkableAt(33, 39));
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {34, 0}, {0, 40}, {-5, 100}}) {
        EXPECT_FALSE(grid.IsWalkableAt(x, y)) << x << "," << y;
    }
}

TEST(StaticGridTest, SetWalkableKeepsRowsAndColumnsInStepAndIgnoresCellsOutside)
{
    // 130 x 70 puts cells in the third row word and the second column word.
    StaticGrid grid(130, 70);
    EXPECT_TRUE(grid.SetWalkableAt(129, 69, false));
    EXPECT_TRUE(grid.SetWalkableAt(64, 63, false));
    EXPECT_FALSE(grid.SetWalkableAt(130, 0, false));
    EXPECT_FALSE(grid.SetWalkableAt(-1, 3, false));
    // Only the two writes inside the grid count. The refused ones must leave the total alone.
    EXPECT_EQ(grid.WalkableCount(), 130 * 70 - 2);
    EXPECT_FALSE(grid.IsWalkableAt(129, 69));
    // Row 69 is bit 5 of the column's second 64-bit word, since 69 - 64 = 5.
    EXPECT_FALSE((grid.Column(129)[1] >> (69 - 64)) & 1U);
    EXPECT_FALSE((grid.Column(64)[0] >> 63) & 1U);
    EXPECT_TRUE(grid.SetWalkableAt(129, 69, true));
    EXPECT_TRUE(grid.IsWalkableAt(129, 69));
    EXPECT_TRUE((grid.Column(129)[1] >> (69 - 64)) & 1U);
    // The padding rows and the bits past the last column stay blocked.
    EXPECT_EQ(grid.Row(-1)[0], 0U);
    EXPECT_EQ(grid.Row(70)[2], 0U);
    // The third word starts at column 128, so a width of 130 uses bits 0 and 1 only. Shifting by 2
    // leaves the bits past the edge.
    EXPECT_EQ(grid.Row(5)[2] >> 2, 0U);
}

TEST(StaticGridTest, BuildsFromAnXYMatrix)
{
    std::vector<std::vector<bool>> walkable(3, std::vector<bool>(2, true));
    // The outer index is x and the inner one y, so this blocks cell (2,1).
    walkable[2][1] = false;
    StaticGrid grid(3, 2, walkable);
    EXPECT_FALSE(grid.IsWalkableAt(2, 1));
    EXPECT_TRUE(grid.IsWalkableAt(1, 2 - 1));
    EXPECT_EQ(grid.WalkableCount(), 5);
}

TEST(StaticGridTest, RejectsBadSizes)
{
    EXPECT_THROW(StaticGrid(0, 5), std::invalid_argument);
    EXPECT_THROW(StaticGrid(5, -1), std::invalid_argument);
    using Matrix = std::vector<std::vector<bool>>;
    // A 3 x 2 grid needs three columns of two cells. This matrix is one column short, the next has
    // columns one cell short.
    EXPECT_THROW(StaticGrid(3, 2, Matrix(2, std::vector<bool>(2, true))), std::invalid_argument);
    EXPECT_THROW(StaticGrid(3, 2, Matrix(3, std::vector<bool>(1, true))), std::invalid_argument);
}

} // namespace
