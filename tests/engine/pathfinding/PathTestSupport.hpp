#pragma once

#include "engine/pathfinding/GridPoint.hpp"
#include "engine/pathfinding/StaticGrid.hpp"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace Engine::Pathfinding {
/// Readable points in test failure messages.
void PrintTo(GridPoint point, std::ostream* out);
} // namespace Engine::Pathfinding

namespace PathTestSupport {

/// Shortest path length by a plain Dijkstra over single steps, under the same movement rules as the jump
/// point search (8 neighbours, no corner cutting, start never tested, end must be walkable). Kept deliberately
/// simple so that it can serve as the reference.
std::optional<double> DijkstraLength(const Engine::Pathfinding::StaticGrid& grid, Engine::Pathfinding::GridPoint start,
                                     Engine::Pathfinding::GridPoint end);

/// Empty when `path` is a valid jump-point path from start to end: consecutive points distinct and on one of
/// the 8 directions, every cell entered walkable, no diagonal step between blocked cells. Otherwise a
/// description of the first fault.
std::string PathFault(const Engine::Pathfinding::StaticGrid& grid,
                      const std::vector<Engine::Pathfinding::GridPoint>& path, Engine::Pathfinding::GridPoint start,
                      Engine::Pathfinding::GridPoint end);

} // namespace PathTestSupport
