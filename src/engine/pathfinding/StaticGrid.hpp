#pragma once

#include "engine/pathfinding/GridPoint.hpp"

#include <cstdint>
#include <vector>

namespace Engine::Pathfinding {

/// A fixed-size grid of walkable flags. The flags are kept twice, as row bitsets and as column bitsets, so
/// that a search can scan a whole run of cells with a few word operations in either axis. Cells outside the
/// grid read as not walkable.
class StaticGrid {
public:
    /// Every cell walkable. Throws std::invalid_argument unless both sides are positive and the cell count
    /// fits an int.
    StaticGrid(int width, int height);
    /// Cells taken from a matrix indexed [x][y]; it must be width columns of height flags each.
    StaticGrid(int width, int height, const std::vector<std::vector<bool>>& walkable);

    int Width() const { return _width; }
    int Height() const { return _height; }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < _width && y < _height; }
    bool Contains(GridPoint p) const { return Contains(p.x, p.y); }

    bool IsWalkableAt(int x, int y) const
    {
        return Contains(x, y) && ((Row(y)[x >> 6] >> (x & 63)) & 1U) != 0;
    }
    bool IsWalkableAt(GridPoint p) const { return IsWalkableAt(p.x, p.y); }

    /// Sets one cell's flag. A cell outside the grid is left alone and false is returned.
    bool SetWalkableAt(int x, int y, bool walkable);
    bool SetWalkableAt(GridPoint p, bool walkable) { return SetWalkableAt(p.x, p.y, walkable); }

    int WalkableCount() const;
    /// Grows with every change of a flag, so that searches can tell when what they derived is stale.
    std::uint64_t Version() const { return _version; }

    /// Raw bitsets for searches. Row(y) is valid for y in -1..Height (the two outer rows are all blocked) and
    /// holds RowWords() words, bit x of word x / 64 being cell x; bits at and past Width are 0. Column(x)
    /// likewise for x in -1..Width, bit y being cell (x, y).
    const std::uint64_t* Row(int y) const { return _rows.data() + static_cast<std::size_t>(y + 1) * _rowWords; }
    const std::uint64_t* Column(int x) const
    {
        return _columns.data() + static_cast<std::size_t>(x + 1) * _columnWords;
    }
    int RowWords() const { return _rowWords; }
    int ColumnWords() const { return _columnWords; }

private:
    int _width;
    int _height;
    int _rowWords;
    int _columnWords;
    std::uint64_t _version = 0;
    std::vector<std::uint64_t> _rows;
    std::vector<std::uint64_t> _columns;
};

} // namespace Engine::Pathfinding
