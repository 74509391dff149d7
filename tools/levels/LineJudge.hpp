#pragma once

#include "game/board/GridPoint.hpp"

#include <string>

namespace LevelTool {

class LevelBoard;

/// Whether the player can draw a kept line from `start` to `end`: a drag that starts exactly on `start` and
/// whose finger rests on `end` (so the previous update already ended there). Judged by the game's line rules.
struct LineVerdict {
    enum class Kind {
        Kept,
        StartOffWall,   // no wall at the start point
        EndOffWall,     // no wall at the end point
        EndOnStartWall, // the end lies on the wall the line starts on
        CutByUnit,      // a unit stops the line at CutAt
        CutByWall,      // another wall (CutWall) stops the line at CutAt
        TooShort,       // fewer than the minimum number of grid points
        EndMissed,      // the line reaches its end point but does not hold on the wall there
    };
    Kind Verdict = Kind::Kept;
    int StartWall = -1;
    int EndWall = -1;
    GridPoint CutAt;
    int CutWall = -1;
    int Length = 0;
    /// How the finger went when a drag cut the line ("with a move at every grid point"); empty otherwise.
    std::string Pace;

    bool Kept() const { return Verdict == Kind::Kept; }
    /// A sentence for the user ("ends on its start wall 2", "is cut by wall 3 at (16,22) when drawn with a
    /// move at every grid point"); empty for a kept line.
    std::string Describe() const;
};

LineVerdict JudgeLine(const LevelBoard& board, GridPoint start, GridPoint end);

} // namespace LevelTool
