#pragma once

#include "game/board/GameConstants.hpp"
#include "game/board/GridPoint.hpp"

#include <bitset>
#include <cstddef>
#include <vector>

namespace LevelTool {

class LevelBoard;

/// A set of board cells, bit x * GridH + y.
using CellSet = std::bitset<GameConstants::GridW * GameConstants::GridH>;

inline std::size_t CellIndex(int x, int y) { return static_cast<std::size_t>(x) * GameConstants::GridH + y; }

/// A line the player can draw and keep, with the cells it makes unwalkable.
struct CandidateLine {
    GridPoint Start;
    GridPoint End;
    int StartWall = -1;
    int EndWall = -1;
    CellSet Cells;  ///< the thick line's cells that were walkable before (wall cells left out)
};

struct CandidateSet {
    std::vector<CandidateLine> Lines;  ///< distinct, none blocking only a subset of another's cells
    std::vector<CandidateLine> Drawable;  ///< every line between two wall points kept at every pace, shortest first
    int WallPoints = 0;
};

/// Columns both ends of a line must lie in (the intro tutorial rejects other lines).
struct ColumnRange {
    int First = 0;
    int Last = GameConstants::GridW - 1;
};

/// The intro tutorial level accepts only lines whose ends lie in these columns.
inline constexpr ColumnRange IntroTutorialColumns{10, 22};

/// Every line from a wall point to a wall point of another wall that the line rules keep however fast the
/// finger goes along it (JudgeDrag), so that no line is proposed that a tip cuts while it is drawn. Lines that
/// block the same cells as another, or only some of another's cells, are dropped: blocking more never opens a
/// way, so the bigger line serves wherever the smaller one would. Ordered by the number of cells, largest
/// first.
CandidateSet FindCandidateLines(const LevelBoard& board, const ColumnRange& columns = {});

/// The cells of the thick line from `start` to `end` (clamped to the board as the checker clamps it).
CellSet ThickLineCells(GridPoint start, GridPoint end);

} // namespace LevelTool
