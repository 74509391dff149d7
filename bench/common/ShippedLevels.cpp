/*
 * Ranks shipped levels by piece count: both configurations are parsed once, then each chapter's
 * level ids are looked up and the largest level found is copied out.
 */
#include "common/ShippedLevels.hpp"

namespace BenchCommon {

std::size_t Pieces(const LevelConfig& level)
{
    return level.Obstacles.size() + level.Units.size() +
           (level.UnitsInBushsFeatureConfig ? level.UnitsInBushsFeatureConfig->HiddenUnits.size() : 0);
}

std::vector<ChapterLevel> BusiestLevelOfEachChapter(Engine::Runtime& runtime)
{
    const auto levels = LoadShippedConfig<LevelsConfigs>(runtime, "LevelsConfigs");
    const auto chapters = LoadShippedConfig<ChaptersListConfig>(runtime, "ChaptersListConfig");
    std::vector<ChapterLevel> busiest;
    for (const ChapterConfig& chapter : chapters.ChapterConfigs) {
        const LevelConfig* found = nullptr;
        for (const std::string& id : chapter.LevelsIds) {
            const LevelConfig* level = levels.FindLevel(id);
            // An id with no matching level is skipped; with counts 12, 15 and 15 the strict
            // comparison keeps the second level.
            if (level != nullptr && (found == nullptr || Pieces(*level) > Pieces(*found))) {
                found = level;
            }
        }
        if (found == nullptr) {
            throw std::runtime_error("chapter " + chapter.ChapterId + " has no level");
        }
        // Stored as copies, since both configurations are locals that end with this call.
        busiest.push_back({chapter, *found});
    }
    return busiest;
}

} // namespace BenchCommon
