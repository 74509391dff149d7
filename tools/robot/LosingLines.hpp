#pragma once

#include "robot/ShippedContent.hpp"

#include <vector>

namespace E2E {

/// Lines a player could draw that the game keeps but that need not win: each runs straight from a grid point
/// of one wall across open ground to a parallel wall, touching no other wall and no unit on the way, and
/// covers at least five grid points; none is a line of the solution. At most `perWallPair` lines for each
/// pair of walls, from the middle of the stretch the two walls share outwards.
std::vector<GridLine> WallToWallLines(const ShippedLevel& level, int perWallPair = 2);

} // namespace E2E
