#pragma once

#include "engine/pathfinding/GridPoint.hpp"

/// A grid point of the board: x is the column 0..33, y the row 0..39, (0, 0) at the bottom left. It is the
/// path-finding library's point, so paths need no conversion.
using GridPoint = Engine::Pathfinding::GridPoint;
