/*
 * Builds level configurations in memory from plain coordinates, so board tests need no JSON files.
 */
#pragma once

#include "game/board/LevelsConfigs.hpp"

#include <vector>

namespace LevelToolTest {

inline UnitConfig U(bool zombie, int x, int y) { return UnitConfig{zombie, x, y}; }
inline LevelLineObstacleConfig S(int x, int y, int x2, int y2) { return LevelLineObstacleConfig{x, y, x2, y2}; }

// Random unit rotation is switched off to keep levels repeatable. No solution is filled in, so a
// test that needs one adds it.
inline LevelConfig MakeLevel(const char* id, int lineCount, std::vector<UnitConfig> units,
                             std::vector<LevelLineObstacleConfig> walls)
{
    LevelConfig level;
    level.Id = id;
    level.LineCount = lineCount;
    level.DisableUnitRandomRotation = true;
    level.Units = std::move(units);
    level.Obstacles = std::move(walls);
    return level;
}

} // namespace LevelToolTest
