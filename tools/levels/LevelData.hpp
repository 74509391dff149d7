#pragma once

#include "game/board/ChaptersListConfig.hpp"
#include "game/board/LevelsConfigs.hpp"
#include "game/board/LevelsSkinConfig.hpp"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace LevelTool {

/// Bad input to the tool (a configuration it cannot read, an unknown level, a malformed argument); the message
/// is meant for the user as it stands.
class LevelToolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The three configuration texts, read by the game's own loader from `LevelsConfigs.json`,
/// `LevelsSkinConfig.json` and `ChaptersListConfig.json` of one directory.
struct LevelData {
    LevelsConfigs Levels;
    LevelsSkinConfig Skins;
    ChaptersListConfig Chapters;

    /// Raises LevelToolError naming the file and the problem.
    static LevelData Load(const std::filesystem::path& configDir);

    /// Level ids in play order (chapters in order, their levels in order).
    std::vector<std::string> PlayOrder() const;
    /// The level, or LevelToolError when the id is unknown.
    const LevelConfig& Level(const std::string& id) const;
    /// The chapter listing the level first, or nullptr.
    const ChapterConfig* ChapterOf(const std::string& levelId) const;
};

} // namespace LevelTool
