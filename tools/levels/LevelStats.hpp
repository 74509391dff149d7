#pragma once

#include "levels/LevelData.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace LevelTool {

struct LevelStatsRow {
    int Number = 0;  ///< 1-based position in play order
    std::string LevelId;
    std::string ChapterId;
    int LineCount = 0;
    int MinimumLines = -1;  ///< -1: no win within LineCount
    std::int64_t Effort = 0;  ///< boards the search checked
    int HelpfulLines = 0;
    bool HasBushes = false;
    double Seconds = 0;

    /// The minimum lies more than one line below LineCount.
    bool Easy() const { return MinimumLines >= 0 && LineCount - MinimumLines > 1; }
};

struct ChapterStats {
    std::string ChapterId;
    int Levels = 0;
    double AverageMinimum = 0;
    double AverageEffort = 0;
};

struct StatsTable {
    std::vector<LevelStatsRow> Rows;
    std::vector<ChapterStats> Chapters;
    double Seconds = 0;

    bool AllSolved() const;
};

/// Solves every level of the chapters in play order.
StatsTable CollectStats(const LevelData& data);
std::string FormatStats(const StatsTable& table);

} // namespace LevelTool
