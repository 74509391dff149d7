/*
 * Checks WallToWallLines on small hand-made levels: which crossings between parallel walls it
 * returns, in which order, and what rules one out. The comparison and the printer come first, in
 * the namespace of GridLine, because GoogleTest finds them there by argument-dependent lookup.
 */
#include "robot/LosingLines.hpp"

#include <gtest/gtest.h>

#include <ostream>

namespace E2E {

// Direction counts, so the expected lists also pin the wall a line starts from.
bool operator==(const GridLine& a, const GridLine& b)
{
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}

void PrintTo(const GridLine& line, std::ostream* out)
{
    *out << line.x1 << "," << line.y1 << " -> " << line.x2 << "," << line.y2;
}

} // namespace E2E

namespace {

using namespace E2E;

struct LinesCase {
    const char* name;
    std::vector<GridLine> walls;
    std::vector<UnitSpot> units;
    std::vector<GridLine> solution;
    std::vector<GridLine> expected;
};

TEST(LosingLines, LinesRunAcrossOpenGroundBetweenParallelWallsFromTheMiddleOfTheirSharedStretch)
{
    const GridLine left{5, 0, 5, 20};
    const GridLine right{15, 10, 15, 30};  // shares rows 10..20 with the left wall
    // The middle of the shared rows is (10 + 20) / 2 = 15, and the rows next to it follow, 14
    // before 16. With two lines asked for, 16 turns up only when 15 is ruled out, even by a
    // solution drawn the other way round.
    const std::vector<LinesCase> cases = {
        {"the middle of the shared rows", {left, right}, {}, {}, {{5, 15, 15, 15}, {5, 14, 15, 14}}},
        {"a unit in the way", {left, right}, {{true, 10, 15}}, {}, {{5, 14, 15, 14}, {5, 16, 15, 16}}},
        {"a wall in the way", {left, right, {8, 15, 12, 15}}, {}, {}, {{5, 14, 15, 14}, {5, 16, 15, 16}}},
        {"the solution is not a losing line", {left, right}, {}, {{15, 15, 5, 15}}, {{5, 14, 15, 14}, {5, 16, 15, 16}}},
        {"too short to be kept", {{5, 0, 5, 20}, {8, 0, 8, 20}}, {}, {}, {}},
        {"walls on one line share no crossing", {{16, 0, 16, 15}, {16, 24, 16, 39}}, {}, {}, {}},
        {"walls side by side share no rows", {{5, 0, 5, 9}, {15, 10, 15, 30}}, {}, {}, {}},
        {"rows of walls give columns", {{0, 5, 10, 5}, {6, 20, 30, 20}}, {}, {}, {{8, 5, 8, 20}, {7, 5, 7, 20}}},
    };
    for (const LinesCase& c : cases) {
        SCOPED_TRACE(c.name);
        ShippedLevel level;
        level.walls = c.walls;
        level.units = c.units;
        level.solution = c.solution;
        EXPECT_EQ(WallToWallLines(level, 2), c.expected);
    }
}

TEST(LosingLines, UnitsHiddenInBushesBlockALineLikeOthers)
{
    ShippedLevel level;
    level.walls = {{5, 14, 5, 16}, {15, 14, 15, 16}};
    level.hiddenUnits = {{true, 9, 15}};
    // Three lines are asked for, but the walls share only rows 14 to 16 and the hidden unit blocks
    // 15, so two come back.
    EXPECT_EQ(WallToWallLines(level, 3), (std::vector<GridLine>{{5, 14, 15, 14}, {5, 16, 15, 16}}));
}

} // namespace
