#pragma once

#include "engine/pathfinding/GridPoint.hpp"
#include "engine/pathfinding/StaticGrid.hpp"

#include <cstdint>
#include <vector>

/// The reachability floor: a scanline flood fill over one 64-bit word per row (grids up to 64 wide). Rows are
/// filled whole runs at a time with carry arithmetic, and sweeps go up and down until nothing changes.
/// 4-connected regions equal the 8-connected ones when corners cannot be cut.
class BitsetFloodFill {
public:
    explicit BitsetFloodFill(const Engine::Pathfinding::StaticGrid& grid);

    /// Refreshes the open cells from the grid.
    void Load(const Engine::Pathfinding::StaticGrid& grid);
    /// Everything reachable from `start`; afterwards Reached tells the cells.
    void Fill(Engine::Pathfinding::GridPoint start);
    bool Reached(Engine::Pathfinding::GridPoint p) const
    {
        return p.y >= 0 && p.y < _height && p.x >= 0 && p.x < 64 && ((_reach[p.y] >> p.x) & 1U) != 0;
    }

private:
    int _height;
    std::vector<std::uint64_t> _open;
    std::vector<std::uint64_t> _reach;
};
