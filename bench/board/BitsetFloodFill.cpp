#include "BitsetFloodFill.hpp"

namespace {

// Widens the seeds to the whole runs of `open` that hold them: the carry of open + seeds runs from each run's
// lowest seed to its top; a few shifts downwards then cover the cells below that seed.
std::uint64_t FillRuns(std::uint64_t seeds, std::uint64_t open)
{
    seeds &= open;
    if (seeds == 0) {
        return 0;
    }
    std::uint64_t filled = (((open + seeds) ^ open) | seeds) & open;
    for (;;) {
        const std::uint64_t grown = filled | ((filled >> 1) & open);
        if (grown == filled) {
            return filled;
        }
        filled = grown;
    }
}

} // namespace

BitsetFloodFill::BitsetFloodFill(const Engine::Pathfinding::StaticGrid& grid)
    : _height(grid.Height()), _open(grid.Height()), _reach(grid.Height())
{
    Load(grid);
}

void BitsetFloodFill::Load(const Engine::Pathfinding::StaticGrid& grid)
{
    for (int y = 0; y < _height; ++y) {
        _open[y] = grid.Row(y)[0];
    }
}

void BitsetFloodFill::Fill(Engine::Pathfinding::GridPoint start)
{
    std::fill(_reach.begin(), _reach.end(), 0);
    // The start need not be open: the fill leaves it through its open orthogonal neighbours.
    const std::uint64_t bit = std::uint64_t{1} << start.x;
    _reach[start.y] = FillRuns((bit << 1) | (bit >> 1), _open[start.y]);
    if (start.y > 0) {
        _reach[start.y - 1] = FillRuns(bit, _open[start.y - 1]);
    }
    if (start.y + 1 < _height) {
        _reach[start.y + 1] = FillRuns(bit, _open[start.y + 1]);
    }
    _reach[start.y] |= FillRuns(bit, _open[start.y]);
    bool changed = true;
    while (changed) {
        changed = false;
        for (int y = 1; y < _height; ++y) {
            const std::uint64_t grown = FillRuns(_reach[y] | _reach[y - 1], _open[y]);
            if (grown != _reach[y]) {
                _reach[y] = grown;
                changed = true;
            }
        }
        for (int y = _height - 2; y >= 0; --y) {
            const std::uint64_t grown = FillRuns(_reach[y] | _reach[y + 1], _open[y]);
            if (grown != _reach[y]) {
                _reach[y] = grown;
                changed = true;
            }
        }
    }
}
