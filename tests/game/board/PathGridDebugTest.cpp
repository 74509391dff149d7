/*
 * Exercises the debug overlay that draws one coloured marker for each point of the 34 by 40 board
 * grid. The fixture instantiates the GridDebug template and calls Init, which builds the markers
 * under the child named Root. The tests then drive Recalculate with unit pairs and a walkability
 * grid, or call CreateGrid again, and read the result back through Item(x, y).
 */
#include "game/board/PathGridDebug.hpp"

#include "game/board/BoardTestSupport.hpp"
#include "game/board/Unit.hpp"

#include <gtest/gtest.h>

#include <set>

using BoardTestSupport::BoardWorld;

namespace {

class PathGridDebugTest : public testing::Test {
protected:
    void SetUp() override
    {
        _debug = _world.Runtime().Instantiate("GridDebug")->GetComponent<PathGridDebug>();
        _debug->Init(LevelConfig{});
    }

    Engine::GameObject& Root() { return *_debug->GetGameObject().FindChild("Root"); }

    BoardWorld _world;
    PathGridDebug* _debug = nullptr;
};

// A grid step is 0.25 world units, so point (3, 7) lies at 3 * 0.25 = 0.75 and 7 * 0.25 = 1.75,
// with no perspective stretch on y.
TEST_F(PathGridDebugTest, InitBuildsOneNamedWhiteMarkerPerGridPoint)
{
    EXPECT_EQ(Root().Children().size(), 34U * 40U);
    ASSERT_NE(_debug->Item(3, 7).View.Get(), nullptr);
    Engine::GameObject* cell = &_debug->Item(3, 7).View->GetGameObject();
    EXPECT_EQ(cell->Name(), "Cell-3:7");
    EXPECT_EQ(cell->Parent(), &Root());
    EXPECT_FLOAT_EQ(cell->GetTransform().Position().x, 0.75f);
    EXPECT_FLOAT_EQ(cell->GetTransform().Position().y, 1.75f);
    EXPECT_FLOAT_EQ(cell->GetTransform().LocalScale().x, 0.2f);
    EXPECT_EQ(_debug->Item(3, 7).View->GetColor(), PathGridDebug::Free);
    EXPECT_FALSE(_debug->Item(3, 7).Occupated());
}

// A path holds only its corner points, and the points between them must be coloured too: (2, 2) to
// (6, 6) also marks (3, 3), (4, 4) and (5, 5). The second pair has an empty path and must add
// nothing.
TEST_F(PathGridDebugTest, RecolourMarksBlockedFreeAndPathCells)
{
    Engine::Pathfinding::StaticGrid grid(34, 40);
    grid.SetWalkableAt(4, 4, false);
    grid.SetWalkableAt(10, 10, false);
    Unit& zombie = _world.MakeUnit(2, 2, true);
    Unit& human = _world.MakeUnit(6, 10, false);
    std::vector<PathCheckUnitsPair> pairs;
    pairs.emplace_back(&zombie, &human);
    pairs.back().Path = std::vector<GridPoint>{{2, 2}, {6, 6}, {6, 10}};
    pairs.emplace_back(&zombie, &human);
    pairs.back().Path = std::vector<GridPoint>{};
    _debug->Recalculate(pairs, grid);

    std::set<std::pair<int, int>> green{{2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {6, 7}, {6, 8}, {6, 9}, {6, 10}};
    for (int x = 0; x < 34; ++x) {
        for (int y = 0; y < 40; ++y) {
            const Engine::Color expected = green.count({x, y}) ? PathGridDebug::OnPath
                                           : grid.IsWalkableAt(x, y) ? PathGridDebug::Free
                                                                     : PathGridDebug::Blocked;
            EXPECT_EQ(_debug->Item(x, y).Color(), expected) << x << "," << y;
        }
    }
    // Green overrides red; a later recolouring starts again from the grid.
    EXPECT_FALSE(_debug->Item(4, 4).Occupated());
    EXPECT_TRUE(_debug->Item(10, 10).Occupated());
    _debug->Recalculate({}, grid);
    EXPECT_TRUE(_debug->Item(4, 4).Occupated());
    EXPECT_EQ(_debug->Item(3, 3).Color(), PathGridDebug::Free);
}

TEST_F(PathGridDebugTest, CreateGridClearsLinesAndRebuildsTheMarkers)
{
    // A dummy entry, so that the empty list checked below proves CreateGrid cleared it.
    _debug->Lines.push_back({});
    const auto old = _debug->Item(0, 0).View;
    _debug->CreateGrid();
    EXPECT_TRUE(_debug->Lines.empty());
    // Counted after one frame: old markers still under Root would double the 1360 children.
    _world.Runtime().RunFrames(1);
    EXPECT_EQ(Root().Children().size(), 34U * 40U);
    EXPECT_FALSE(old.IsAlive());
    EXPECT_EQ(_debug->Item(0, 0).View->Name(), "Cell-0:0");
}

} // namespace
