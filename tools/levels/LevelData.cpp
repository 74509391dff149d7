/*
 * Reads the three configuration texts from one directory and answers lookups on the result. Load
 * checks that the files exist, lets RemoteConfigsService parse them through a callback, and turns
 * its failures into LevelToolError. The finished LevelData is then only read: play order and
 * chapter lookups walk the chapter list, while a level is found by its id in Levels.
 */
#include "levels/LevelData.hpp"

#include "game/board/RemoteConfigsService.hpp"

#include <fmt/format.h>

#include <fstream>
#include <sstream>

namespace LevelTool {

LevelData LevelData::Load(const std::filesystem::path& configDir)
{
    // With an error_code, the filesystem checks return false on failure instead of throwing
    // filesystem_error, so such failures also end as LevelToolError.
    std::error_code error;
    if (!std::filesystem::is_directory(configDir, error)) {
        throw LevelToolError(fmt::format("configuration directory {} does not exist", configDir.string()));
    }
    for (const char* name : {"LevelsConfigs", "LevelsSkinConfig", "ChaptersListConfig"}) {
        const std::filesystem::path file = configDir / (std::string(name) + ".json");
        if (!std::filesystem::is_regular_file(file, error)) {
            throw LevelToolError(fmt::format("{}: no such file", file.string()));
        }
    }
    RemoteConfigsService service;
    try {
        // A file that exists but cannot be opened gives nullopt, which leaves the reaction to the
        // service; binary mode keeps the bytes unchanged on every platform.
        service.Load([&configDir](std::string_view name) -> std::optional<std::string> {
            std::ifstream in(configDir / (std::string(name) + ".json"), std::ios::binary);
            if (!in) {
                return std::nullopt;
            }
            std::ostringstream text;
            text << in.rdbuf();
            return text.str();
        });
    } catch (const RemoteConfigsLoadError& loadError) {
        throw LevelToolError(fmt::format("{}/{}.json: {}", configDir.string(), loadError.TextName(), loadError.Problem()));
    }
    return LevelData{service.LevelsConfigs(), service.LevelsSkinConfig(), service.ChaptersListConfig()};
}

// Ids are copied without checking them against Levels, and repeats are kept: chapters [a, b] and
// [b, c] give a, b, b, c.
std::vector<std::string> LevelData::PlayOrder() const
{
    std::vector<std::string> ids;
    for (const ChapterConfig& chapter : Chapters.ChapterConfigs) {
        ids.insert(ids.end(), chapter.LevelsIds.begin(), chapter.LevelsIds.end());
    }
    return ids;
}

const LevelConfig& LevelData::Level(const std::string& id) const
{
    if (const LevelConfig* level = Levels.FindLevel(id)) {
        return *level;
    }
    throw LevelToolError(fmt::format("no level \"{}\" in LevelsConfigs", id));
}

// The pointer refers into Chapters, so it must not outlive this LevelData.
const ChapterConfig* LevelData::ChapterOf(const std::string& levelId) const
{
    for (const ChapterConfig& chapter : Chapters.ChapterConfigs) {
        for (const std::string& id : chapter.LevelsIds) {
            if (id == levelId) {
                return &chapter;
            }
        }
    }
    return nullptr;
}

} // namespace LevelTool
