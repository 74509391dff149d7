#pragma once

#include "levels/LevelData.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace LevelTool {

struct CheckSettings {
    /// Where the resources named by the configuration must exist; none: names are not looked up.
    std::optional<std::filesystem::path> AssetsDir;
};

struct CheckReport {
    std::vector<std::string> Problems;  ///< one sentence each, naming the level, chapter or skin
    int Levels = 0;
    int Chapters = 0;
    bool Passed() const { return Problems.empty(); }
};

/// Every rule the game relies on without checking: the configuration's ids, the board's bounds, the
/// tutorials' constraints and that each level's RightSolution is drawable and wins within its LineCount.
CheckReport CheckLevels(const LevelData& data, const CheckSettings& settings = {});

/// The problems of one level alone (bounds, units, bushes, its RightSolution).
std::vector<std::string> CheckLevel(const LevelConfig& level, bool introTutorial);

} // namespace LevelTool
