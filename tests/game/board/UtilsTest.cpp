/*
 * Checks the board's coordinate conversions, its line walks and the look-ups that turn one running
 * level number into a level or chapter. The line walks hand out cells through a callback, so small
 * helpers collect them into vectors where order and repeats stay visible. The walks limited to the
 * board are tested against the unlimited ones with the outside cells filtered away. The look-ups
 * treat the levels of all chapters as one list, in chapter order.
 */
#include "game/board/Utils.hpp"

#include "game/board/ChaptersListConfig.hpp"
#include "game/board/GameConstants.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

namespace {

using Points = std::vector<GridPoint>;

Points ThinLine(int x, int y, int x2, int y2)
{
    Points points;
    Utils::SetLineBetweenTwoPoints(x, y, x2, y2, [&](int px, int py) { points.push_back({px, py}); });
    return points;
}

// Repeats are kept on purpose: the tests compare the exact sequence of calls, not just the set of
// cells.
Points ThickLine(int x, int y, int x2, int y2)
{
    Points points;
    Utils::SetLineWithDethBetweenTwoPoints(x, y, x2, y2, [&](int px, int py) { points.push_back({px, py}); });
    return points;
}

// The upper bounds are exclusive, so the last cell is (33,39).
bool OnBoard(GridPoint p) { return p.x >= 0 && p.y >= 0 && p.x < GameConstants::GridW && p.y < GameConstants::GridH; }

// Compares with GoogleTest's float tolerance, since products such as 9.75 x 1.3 are not exact in
// binary.
void ExpectVector(Engine::Vector3 actual, Engine::Vector3 expected)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
}

// A cell is 0.25 world units wide, so (33,39) lies at (8.25, 9.75). The local position adds half a
// cell to reach the middle: 4 x 0.25 + 0.125 = 1.125.
TEST(UtilsTest, GridAndWorldConversions)
{
    ExpectVector(Utils::ConvertGridPositionToWorldPosition(0, 0), {0, 0, 0});
    ExpectVector(Utils::ConvertGridPositionToWorldPosition(GridPoint{33, 39}), {8.25f, 9.75f, 0});
    ExpectVector(Utils::ConvertGridPositionToLocalPosition(0, 0), {0.125f, 0.125f, 0});
    ExpectVector(Utils::ConvertGridPositionToLocalPosition(4, 2), {1.125f, 0.625f, 0});
    // Halves round to the even neighbour: 0.125 / 0.25 = 0.5 gives 0 and 1.5 gives 2, while
    // further down 2.5 gives 2 and 3.5 gives 4. The z value plays no part.
    EXPECT_EQ(Utils::ConvertWorldPositionToGridPosition({0.125f, 0.375f, 5}), (GridPoint{0, 2}));
    EXPECT_EQ(Utils::ConvertWorldPositionToGridPosition({0.625f, 0.875f, 0}), (GridPoint{2, 4}));
    EXPECT_EQ(Utils::ConvertWorldPositionToGridPosition({-0.125f, 0, 0}), (GridPoint{0, 0}));
    EXPECT_EQ(Utils::ConvertWorldPositionToGridPosition({-1, -0.3f, 0}), (GridPoint{-4, -1}));
    // Positions off the board are not clamped; 10.1 / 0.25 = 40.4 becomes row 40, one past the
    // last.
    EXPECT_EQ(Utils::ConvertWorldPositionToGridPosition({9, 10.1f, 0}), (GridPoint{36, 40}));
    for (int x = 0; x < GameConstants::GridW; ++x) {
        for (int y = 0; y < GameConstants::GridH; ++y) {
            // Going to world space and back must return the same cell for the whole board.
            ASSERT_EQ(Utils::ConvertWorldPositionToGridPosition(Utils::ConvertGridPositionToWorldPosition(x, y)),
                      (GridPoint{x, y}));
        }
    }
    // Far off the board still gives a point off the board, not an overflow.
    EXPECT_LT(Utils::ConvertWorldPositionToGridPosition({-1e30f, 0, 0}).x, 0);
}

// The correction multiplies y by 1.3 and leaves x and z alone: 5 becomes 6.5 and 9.75 becomes
// 12.675.
TEST(UtilsTest, PerspectiveCorrection)
{
    ExpectVector(Utils::CorrectPerspectiveForObjectWorldPosition({1, 5, 0}), {1, 6.5f, 0});
    ExpectVector(Utils::CorrectPerspectiveForObjectWorldPosition({1, 0, 0}), {1, 0, 0});
    ExpectVector(Utils::CorrectPerspectiveForObjectWorldPosition({2, 9.75f, 3}), {2, 12.675f, 3});
    for (int y = 0; y < GameConstants::GridH; ++y) {
        const Engine::Vector3 world = Utils::ConvertGridPositionToWorldPosition(3, y);
        // The overload that is given the grid row must agree with the one that works from the
        // world position alone.
        ExpectVector(Utils::CorrectPerspectiveForObjectWorldPosition(world, y),
                     Utils::CorrectPerspectiveForObjectWorldPosition(world));
    }
}

struct ThinLineCase {
    GridPoint from;
    GridPoint to;
    Points expected;
};

class ThinLineTest : public testing::TestWithParam<ThinLineCase> {};

TEST_P(ThinLineTest, ReportsEveryPointOnceInOrder)
{
    const ThinLineCase& c = GetParam();
    Points points;
    Utils::SetLineBetweenTwoPoints(c.from, c.to, [&](int x, int y) { points.push_back({x, y}); });
    EXPECT_EQ(points, c.expected);
}

// The longer axis moves one cell per step and the other is rounded. From (0,0) to (5,2), y grows
// by 0.4 a step: 0, 0.4, 0.8, 1.2, 1.6, 2 become 0, 0, 1, 1, 2, 2. The reversed segment visits the
// same cells backwards, and a segment of no length reports its one point once.
INSTANTIATE_TEST_SUITE_P(
    Cases, ThinLineTest,
    testing::Values(ThinLineCase{{0, 0}, {5, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
                    ThinLineCase{{0, 0}, {2, 5}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
                    ThinLineCase{{3, 3}, {3, 3}, {{3, 3}}},
                    ThinLineCase{{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
                    ThinLineCase{{5, 2}, {0, 0}, {{5, 2}, {4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
                    ThinLineCase{{4, 1}, {1, 1}, {{4, 1}, {3, 1}, {2, 1}, {1, 1}}},
                    ThinLineCase{{2, 0}, {0, 3}, {{2, 0}, {1, 1}, {1, 2}, {0, 3}}}));

TEST(UtilsTest, ThinLineLengthAndEndsOnRandomSegments)
{
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> coord(-50, 80);
    for (int i = 0; i < 2000; ++i) {
        const int x = coord(rng), y = coord(rng), x2 = coord(rng), y2 = coord(rng);
        const Points points = ThinLine(x, y, x2, y2);
        // One point per step of the longer axis plus the starting point, so (0,0) to (5,2) gives 5
        // + 1 = 6. It is asserted first because the checks below need a point at both ends.
        ASSERT_EQ(points.size(), static_cast<std::size_t>(std::max(std::abs(x2 - x), std::abs(y2 - y)) + 1));
        EXPECT_EQ(points.front(), (GridPoint{x, y}));
        EXPECT_EQ(points.back(), (GridPoint{x2, y2}));
        for (std::size_t k = 1; k < points.size(); ++k) {
            // No coordinate may jump by more than one, so the line has no gaps.
            ASSERT_LE(std::abs(points[k].x - points[k - 1].x), 1);
            ASSERT_LE(std::abs(points[k].y - points[k - 1].y), 1);
        }
    }
}

// The line is walked once as it is and once shifted by a cell in each of four directions. Shifted
// ends are clamped to the board, which can repeat the original line or shorten a copy: the last
// one runs from row 0 to 1 and has 2 points, not 3.
TEST(UtilsTest, ThickLineIsFiveClampedThinLines)
{
    const Points points = ThickLine(33, 0, 33, 2);
    const Points expected{// itself
                          {33, 0}, {33, 1}, {33, 2},
                          // right: clamped to column 33, the same line again
                          {33, 0}, {33, 1}, {33, 2},
                          // left
                          {32, 0}, {32, 1}, {32, 2},
                          // up
                          {33, 1}, {33, 2}, {33, 3},
                          // down: its start is clamped to row 0
                          {33, 0}, {33, 1}};
    EXPECT_EQ(points, expected);
    Points grid;
    Utils::SetLineWithDethBetweenTwoPoints(GridPoint{5, 5}, GridPoint{7, 5},
                                           [&](int x, int y) { grid.push_back({x, y}); });
    // Away from the edges nothing is shortened, so 5 walks of 3 points make 15 calls. They reach
    // only 11 different cells, because the copies shifted left and right overlap the line itself.
    EXPECT_EQ(grid.size(), 15U);
}

// Limiting a walk to the board must not bend the line: the cells left have to be the same ones, in
// the same order, as those of the full walk.
TEST(UtilsTest, OnBoardLinesMatchTheFilteredWalkAndStayBoundedForFarEnds)
{
    std::mt19937 rng(11);
    // The range goes well past the board on all sides, so segments may start, end or lie wholly
    // outside it.
    std::uniform_int_distribution<int> coord(-60, 100);
    for (int i = 0; i < 5000; ++i) {
        const int x = coord(rng), y = coord(rng), x2 = coord(rng), y2 = coord(rng);
        Points filtered;
        for (GridPoint p : ThinLine(x, y, x2, y2)) {
            if (OnBoard(p)) {
                filtered.push_back(p);
            }
        }
        Points clipped;
        Utils::SetLineBetweenTwoPointsOnBoard(x, y, x2, y2, [&](int px, int py) { clipped.push_back({px, py}); });
        ASSERT_EQ(clipped, filtered) << x << "," << y << " -> " << x2 << "," << y2;

        Points thickFiltered;
        for (GridPoint p : ThickLine(x, y, x2, y2)) {
            if (OnBoard(p)) {
                thickFiltered.push_back(p);
            }
        }
        Points thickClipped;
        Utils::SetLineWithDethBetweenTwoPointsOnBoard(x, y, x2, y2,
                                                      [&](int px, int py) { thickClipped.push_back({px, py}); });
        ASSERT_EQ(thickClipped, thickFiltered) << x << "," << y << " -> " << x2 << "," << y2;
    }
    // Ends at the limits of the int range: only the few points on the board are visited.
    const int huge = std::numeric_limits<int>::max();
    const int tiny = std::numeric_limits<int>::min();
    for (auto [x, y, x2, y2] : {std::array{tiny, 5, huge, 5}, std::array{tiny, tiny, huge, huge},
                                std::array{3, tiny, 3, huge}, std::array{huge, huge, huge, tiny}}) {
        int calls = 0;
        Utils::SetLineBetweenTwoPointsOnBoard(x, y, x2, y2, [&](int px, int py) {
            EXPECT_TRUE(OnBoard({px, py}));
            ++calls;
        });
        Utils::SetLineWithDethBetweenTwoPointsOnBoard(x, y, x2, y2, [&](int px, int py) {
            EXPECT_TRUE(OnBoard({px, py}));
            ++calls;
        });
        // One thin walk and five in the thick line make six. None can have more than 40 points on
        // the board, its longer side, so 41 for each leaves one to spare.
        EXPECT_LE(calls, 6 * 41);
    }
    int horizontal = 0;
    Utils::SetLineBetweenTwoPointsOnBoard(tiny, 5, huge, 5, [&](int, int) { ++horizontal; });
    EXPECT_EQ(horizontal, GameConstants::GridW);
}

// The level name a1 occurs in two chapters. Index 3 must lead to chapter B even so, which shows
// that the look-up counts positions and does not search by name. The empty chapter uses up no
// index.
TEST(UtilsTest, LevelIndexLookUps)
{
    ChaptersListConfig chapters;
    auto addChapter = [&](const std::string& id, std::vector<std::string> levels) {
        ChapterConfig chapter;
        chapter.ChapterId = id;
        chapter.LevelsIds = std::move(levels);
        chapters.ChapterConfigs.push_back(chapter);
    };
    addChapter("A", {"a1", "a2"});
    addChapter("Empty", {});
    addChapter("B", {"b1", "a1"});
    const std::vector<std::pair<int, std::optional<std::string>>> levels{
        {0, "a1"}, {1, "a2"}, {2, "b1"}, {3, "a1"}, {4, std::nullopt}, {-1, std::nullopt}};
    for (const auto& [idx, id] : levels) {
        EXPECT_EQ(Utils::GetLevelIdByLevelIdx(idx, chapters), id) << idx;
    }
    const std::vector<std::pair<int, std::optional<std::string>>> chapterIds{
        {0, "A"}, {1, "A"}, {2, "B"}, {3, "B"}, {4, std::nullopt}, {-1, std::nullopt}};
    for (const auto& [idx, id] : chapterIds) {
        EXPECT_EQ(Utils::GetChapterIdByLevelIdx(idx, chapters), id) << idx;
    }
    EXPECT_EQ(Utils::GetLevelIdByLevelIdx(0, ChaptersListConfig{}), std::nullopt);
}

// Chapter ids are numbered by how many chapters came before, starting with c0.
ChaptersListConfig Chapters(const std::vector<std::vector<std::string>>& levelsPerChapter)
{
    ChaptersListConfig chapters;
    for (const auto& levels : levelsPerChapter) {
        ChapterConfig chapter;
        chapter.ChapterId = "c" + std::to_string(chapters.ChapterConfigs.size());
        chapter.LevelsIds = levels;
        chapters.ChapterConfigs.push_back(chapter);
    }
    return chapters;
}

struct NearestCase {
    // Becomes part of the test's name, so it has to be unique and made of letters and digits.
    const char* name;
    std::vector<std::vector<std::string>> chapters;
    int stored;
    int nearest;
};

class NearestLevelIdx : public testing::TestWithParam<NearestCase> {};

TEST_P(NearestLevelIdx, IsTheStoredIndexMovedOntoTheLevelList)
{
    const NearestCase& c = GetParam();
    ChaptersListConfig chapters = Chapters(c.chapters);
    EXPECT_EQ(Utils::NearestValidLevelIdx(c.stored, chapters), c.nearest);
    // With no levels at all the nearest index is still 0, though it names nothing, so the check
    // below applies only if index 0 exists.
    if (Utils::GetLevelIdByLevelIdx(0, chapters)) {
        EXPECT_TRUE(Utils::GetLevelIdByLevelIdx(Utils::NearestValidLevelIdx(c.stored, chapters), chapters))
            << "the nearest index always names a level";
    }
}

// Three levels over two chapters (one empty chapter between them) unless a case says otherwise.
const std::vector<std::vector<std::string>> kThreeLevels{{"a1", "a2"}, {}, {"b1"}};

// Three levels give the valid range 0 to 2: 3, 250 and INT_MAX come back as 2, while -1 and
// INT_MIN come back as 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, NearestLevelIdx,
    testing::Values(NearestCase{"First", kThreeLevels, 0, 0}, NearestCase{"Middle", kThreeLevels, 1, 1},
                    NearestCase{"LastInALaterChapter", kThreeLevels, 2, 2},
                    NearestCase{"JustBeyondTheList", kThreeLevels, 3, 2},
                    NearestCase{"FarBeyondTheList", kThreeLevels, 250, 2},
                    NearestCase{"LargestInt", kThreeLevels, INT_MAX, 2},
                    NearestCase{"MinusOne", kThreeLevels, -1, 0}, NearestCase{"SmallestInt", kThreeLevels, INT_MIN, 0},
                    NearestCase{"OneLevel", {{"only"}}, 5, 0}, NearestCase{"NoChapters", {}, 3, 0},
                    NearestCase{"OnlyEmptyChapters", {{}, {}}, -2, 0}),
    [](const testing::TestParamInfo<NearestCase>& testInfo) { return std::string(testInfo.param.name); });

} // namespace
