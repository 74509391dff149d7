#pragma once

#include "game/board/GridPoint.hpp"
#include "levels/LineJudge.hpp"

#include <string>
#include <vector>

namespace LevelTool {

class LevelBoard;

/// How fast a finger goes along a line: `PerPoint` moves at every `Step`-th grid point of the line, or `Moves`
/// moves spaced evenly between its ends. Either way the last move lands on the end.
struct DragPace {
    int Step = 0;
    int Moves = 0;
    int PerPoint = 1;

    /// "with a move at every grid point", "with 2 moves at every grid point", "with a move at every 2nd grid
    /// point", "in 7 even moves".
    std::string Describe() const;
};

/// The paces a solution must survive: 2 moves at every point (a finger slower than the grid), a move at every
/// point, at every 2nd and 3rd point, and 1 to 10 even moves (the quick swipes).
const std::vector<DragPace>& PlayerPaces();

/// The finger's grid points of one drag from `start` to `end`, move by move, after the touch on `start`:
/// thin-line points for a step pace, the nearest grid point of each even fraction of the way for a move
/// pace (rounded half to even, as the game rounds a world position). The last one is `end`.
std::vector<GridPoint> FingerPoints(GridPoint start, GridPoint end, const DragPace& pace);

/// The line as the drawer leaves it after a drag along `fingerPoints` that starts on `start`: every move one
/// update of the game's line rules, each fed the end its previous one left (a new line's end first), and
/// one more update with the finger resting on the last point.
LineVerdict JudgeDragAlong(const LevelBoard& board, GridPoint start, const std::vector<GridPoint>& fingerPoints);

/// Whether the player keeps the line from `start` to `end` however fast the finger goes: it must pass
/// JudgeLine, then stay whole at every pace of PlayerPaces. While the finger creeps along, the tips of long
/// walls count near the line's current end, so a line through such a tip is cut there although a line
/// drawn in one move passes over it. The verdict of a cut drag names its pace.
LineVerdict JudgeDrag(const LevelBoard& board, GridPoint start, GridPoint end);

} // namespace LevelTool
