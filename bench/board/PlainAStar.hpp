#pragma once

#include "engine/pathfinding/GridPoint.hpp"
#include "engine/pathfinding/StaticGrid.hpp"

#include <cstdint>
#include <utility>
#include <vector>

/// The textbook baseline the jump point search is measured against: A* over single steps with a binary heap
/// of doubles (lazy deletion), the same movement rules (8 neighbours, no corner cutting, start never tested,
/// end must be walkable) and the same Euclidean heuristic. Node arrays are kept between searches and reset by
/// a generation stamp, so the comparison is of the algorithms, not of allocation.
class PlainAStar {
public:
    explicit PlainAStar(const Engine::Pathfinding::StaticGrid& grid);

    /// Every cell of a shortest path into `path`; false when there is none.
    bool FindPath(Engine::Pathfinding::GridPoint start, Engine::Pathfinding::GridPoint end,
                  std::vector<Engine::Pathfinding::GridPoint>& path);
    int ExpandedNodes() const { return _expanded; }

private:
    const Engine::Pathfinding::StaticGrid& _grid;
    int _width;
    std::vector<double> _g;
    std::vector<int> _parent;
    std::vector<std::uint32_t> _seen;
    std::vector<std::uint32_t> _closed;
    std::vector<std::pair<double, int>> _heap;
    std::uint32_t _generation = 0;
    int _expanded = 0;
};
