#pragma once

namespace Engine::Pathfinding {

/// One node of a grid: x is the column, y the row.
struct GridPoint {
    int x = 0;
    int y = 0;

    friend bool operator==(GridPoint a, GridPoint b) = default;
};

} // namespace Engine::Pathfinding
