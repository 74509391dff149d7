#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// What the tests know of the shipped game, read from its configuration and language files on their own (not
// through the game's loaders), so that a run's result can be held against the data.

namespace E2E {

struct GridLine {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
};

struct UnitSpot {
    bool zombie = false;
    int x = 0;
    int y = 0;
};

struct ShippedLevel {
    int number = 0;          ///< 1-based, as --level and the level label count
    std::string id;
    int lineCount = 0;
    int difficulty = 0;
    std::vector<GridLine> solution;
    std::vector<UnitSpot> units;
    std::vector<UnitSpot> hiddenUnits;  ///< in bushes
    int uncoverLineNum = 0;             ///< the bushes open once this many lines are used; 0 without bushes
    std::vector<GridLine> walls;        ///< the level's pre-placed walls, from start to end point
    std::string chapterId;
    std::string skinId;      ///< the chapter's level skin
    int chapterIndex = 0;    ///< 0-based, in the chapter list's order
    int positionInChapter = 0;
    int chapterSize = 0;
};

struct ShippedChapter {
    std::string id;
    std::string nameKey;          ///< localization key of the chapter's name
    std::string lobbyBackground;  ///< template name of the lobby's background
    std::string availablePicture; ///< level button pictures by state
    std::string passedPicture;
    std::string closedPicture;
    std::string disabledPicture;
    int firstLevel = 0;           ///< 1-based number of its first level
    int levelCount = 0;
};

class ShippedContent {
public:
    /// Reads assets/config and the English language file; throws std::runtime_error when they cannot be read.
    static ShippedContent Load(const std::filesystem::path& assetsDir);

    /// The level of that 1-based number in play order; throws std::out_of_range beyond the list.
    const ShippedLevel& Level(int number) const;
    int LevelCount() const { return static_cast<int>(_levels.size()); }
    /// The 1-based number of the level with that id; throws std::out_of_range for an unknown id.
    int NumberOf(const std::string& id) const;
    /// The English text of a localization key; throws std::out_of_range for an unknown key.
    const std::string& English(const std::string& key) const;
    const std::vector<ShippedChapter>& Chapters() const { return _chapters; }
    /// Whether the level counts as a tutorial level (no advert for its tip or skip).
    static bool IsTutorial(const ShippedLevel& level) { return level.id.find("tutor") != std::string::npos; }

    std::string introTutorialId;
    std::string bushTutorialId;

private:
    std::vector<ShippedLevel> _levels;
    std::vector<ShippedChapter> _chapters;
    std::map<std::string, std::string> _english;
};

} // namespace E2E
