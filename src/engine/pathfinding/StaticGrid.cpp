/*
 * Keeps a grid of walkable flags in two bitsets, one packed by row and one by column. The
 * constructors check the sides, allocate both sets with everything blocked, and then open cells
 * through SetWalkableAt. That method is also the one path for later edits, which is what keeps the
 * two copies equal.
 */
#include "engine/pathfinding/StaticGrid.hpp"

#include <bit>
#include <limits>
#include <stdexcept>
#include <string>

namespace Engine::Pathfinding {

namespace {

int CheckedSide(int side, const char* name)
{
    if (side <= 0) {
        throw std::invalid_argument(std::string("grid ") + name + " must be positive, got " + std::to_string(side));
    }
    return side;
}

// One spare bit past the last cell, so a scan that runs off the end always meets a blocked bit.
int WordsFor(int cells) { return cells / 64 + 1; }

} // namespace

StaticGrid::StaticGrid(int width, int height)
    : _width(CheckedSide(width, "width")), _height(CheckedSide(height, "height")), _rowWords(WordsFor(width)),
      _columnWords(WordsFor(height))
{
    // The product is taken in 64 bits because an int product could wrap: 65536 x 65536 is 2^32,
    // which does not fit.
    if (static_cast<long long>(width) * height > std::numeric_limits<int>::max()) {
        throw std::invalid_argument("grid of " + std::to_string(width) + " x " + std::to_string(height) +
                                    " cells is too large");
    }
    // Line y is stored at index y + 1, so lines -1 and height exist and stay all zero, that is,
    // blocked.
    _rows.assign(static_cast<std::size_t>(height + 2) * _rowWords, 0);
    _columns.assign(static_cast<std::size_t>(width + 2) * _columnWords, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            SetWalkableAt(x, y, true);
        }
    }
}

StaticGrid::StaticGrid(int width, int height, const std::vector<std::vector<bool>>& walkable)
    : StaticGrid(width, height)
{
    if (walkable.size() != static_cast<std::size_t>(width)) {
        throw std::invalid_argument("walkable matrix has " + std::to_string(walkable.size()) + " columns, expected " +
                                    std::to_string(width));
    }
    for (int x = 0; x < width; ++x) {
        if (walkable[x].size() != static_cast<std::size_t>(height)) {
            throw std::invalid_argument("walkable matrix column " + std::to_string(x) + " has " +
                                        std::to_string(walkable[x].size()) + " rows, expected " +
                                        std::to_string(height));
        }
        for (int y = 0; y < height; ++y) {
            if (!walkable[x][y]) {
                SetWalkableAt(x, y, false);
            }
        }
    }
}

bool StaticGrid::SetWalkableAt(int x, int y, bool walkable)
{
    if (!Contains(x, y)) {
        return false;
    }
    // With a width of 100 a row takes 2 words, so cell (70, 2) is in word (2 + 1) * 2 + 1 = 7, at
    // bit 70 & 63 = 6.
    std::uint64_t& rowWord = _rows[static_cast<std::size_t>(y + 1) * _rowWords + (x >> 6)];
    std::uint64_t& columnWord = _columns[static_cast<std::size_t>(x + 1) * _columnWords + (y >> 6)];
    const std::uint64_t rowBit = std::uint64_t{1} << (x & 63);
    const std::uint64_t columnBit = std::uint64_t{1} << (y & 63);
    const std::uint64_t before = rowWord;
    if (walkable) {
        rowWord |= rowBit;
        columnWord |= columnBit;
    } else {
        rowWord &= ~rowBit;
        columnWord &= ~columnBit;
    }
    // Comparing the row word is enough, as the column copy changes with it. Writing the flag a
    // cell already has leaves the version alone; a new 3 x 2 grid starts at version 6, one step
    // per opened cell.
    _version += rowWord != before ? 1 : 0;
    return true;
}

int StaticGrid::WalkableCount() const
{
    int count = 0;
    // Whole words can be summed because the outer rows and the bits past the width are never set.
    for (std::uint64_t word : _rows) {
        count += std::popcount(word);
    }
    return count;
}

} // namespace Engine::Pathfinding
