#pragma once

#include "engine/runtime/JsonRecord.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct UnitConfig {
    bool Zombie = false;
    int X = 0;
    int Y = 0;
};
ENGINE_JSON_RECORD(UnitConfig, Zombie, X, Y)

struct UnitsInBushsFeatureConfig {
    std::vector<UnitConfig> HiddenUnits;
    int UncoverLineNum = 0;
};
ENGINE_JSON_RECORD(UnitsInBushsFeatureConfig, HiddenUnits, UncoverLineNum)

/// A segment between two grid points: a wall, a line of the right solution, or a blocked line.
struct LevelLineObstacleConfig {
    int StartX = 0;
    int StartY = 0;
    int EndX = 0;
    int EndY = 0;
};
ENGINE_JSON_RECORD(LevelLineObstacleConfig, StartX, StartY, EndX, EndY)

struct LevelConfig {
    std::string Id;
    int LevelDifficulty = 0;
    bool DisableUnitRandomRotation = false;
    int LineCount = 0;
    std::vector<UnitConfig> Units;
    std::optional<::UnitsInBushsFeatureConfig> UnitsInBushsFeatureConfig;
    std::vector<LevelLineObstacleConfig> Obstacles;
    std::vector<LevelLineObstacleConfig> RightSolution;

    /// The level has bushes: a feature record with at least one hidden unit.
    bool HasHiddenUnits() const { return UnitsInBushsFeatureConfig && !UnitsInBushsFeatureConfig->HiddenUnits.empty(); }
    /// An id holding "tutor" (case-sensitive) marks a tutorial level.
    bool IsTutorial() const { return Id.find("tutor") != std::string::npos; }
};
ENGINE_JSON_RECORD(LevelConfig, Id, LevelDifficulty, DisableUnitRandomRotation, LineCount, Units,
                   UnitsInBushsFeatureConfig, Obstacles, RightSolution)

/// The text "LevelsConfigs".
struct LevelsConfigs {
    std::vector<LevelConfig> Levels;

    /// The first level with this id (exact, case-sensitive), or nullptr.
    const LevelConfig* FindLevel(std::string_view id) const
    {
        for (const LevelConfig& level : Levels) {
            if (level.Id == id) {
                return &level;
            }
        }
        return nullptr;
    }
};
ENGINE_JSON_RECORD(LevelsConfigs, Levels)
