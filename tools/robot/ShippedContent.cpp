/*
 * Load joins three JSON files into one list of levels in play order: the chapter list decides
 * which levels count and in what order, the level file supplies their records by id, and the
 * language file becomes a lookup table. Numbers run on across chapters, and the lookups by number
 * and by id rely on a level's number being its place in the list plus one. A required key that is
 * absent ends the loading with an exception, so no half-filled content is returned.
 */
#include "robot/ShippedContent.hpp"

#include <nlohmann/json.hpp>

#include <fstream>
#include <stdexcept>

namespace E2E {

namespace {

nlohmann::json ReadFile(const std::filesystem::path& file)
{
    std::ifstream in(file);
    // Parsing without exceptions yields a discarded value on bad input. A file that cannot be
    // opened reads as empty input and ends the same way, so one check covers both.
    nlohmann::json json = nlohmann::json::parse(in, nullptr, false);
    if (json.is_discarded()) {
        throw std::runtime_error(file.string() + " cannot be read as JSON");
    }
    return json;
}

GridLine LineOf(const nlohmann::json& record)
{
    return {record.at("StartX").get<int>(), record.at("StartY").get<int>(), record.at("EndX").get<int>(),
            record.at("EndY").get<int>()};
}

std::vector<UnitSpot> Units(const nlohmann::json& records)
{
    std::vector<UnitSpot> units;
    for (const nlohmann::json& unit : records) {
        units.push_back({unit.at("Zombie").get<bool>(), unit.at("X").get<int>(), unit.at("Y").get<int>()});
    }
    return units;
}

} // namespace

ShippedContent ShippedContent::Load(const std::filesystem::path& assetsDir)
{
    const nlohmann::json levels = ReadFile(assetsDir / "config" / "LevelsConfigs.json");
    const nlohmann::json chapters = ReadFile(assetsDir / "config" / "ChaptersListConfig.json");
    const nlohmann::json english = ReadFile(assetsDir / "localization" / "English.json");

    // The pointers refer into `levels`, which must stay alive and unchanged while the map is used.
    // Of two records with the same id, the first is kept.
    std::map<std::string, const nlohmann::json*> byId;
    for (const nlohmann::json& level : levels.at("Levels")) {
        byId.emplace(level.at("Id").get<std::string>(), &level);
    }

    ShippedContent content;
    content.introTutorialId = chapters.at("IntroTutorialLevelId").get<std::string>();
    content.bushTutorialId = chapters.at("BushTutorialLevelId").get<std::string>();
    for (const nlohmann::json& chapter : chapters.at("ChapterConfigs")) {
        const nlohmann::json& ids = chapter.at("LevelsIds");
        // The first level's number is taken before the loop below adds this chapter's levels: with
        // 5 levels loaded so far, the chapter starts at 6.
        ShippedChapter shipped{chapter.at("ChapterId").get<std::string>(),
                               chapter.at("NameLocale").get<std::string>(),
                               chapter.at("LobbyBgSkinId").get<std::string>(),
                               chapter.at("LevelAvailableImage").get<std::string>(),
                               chapter.at("LevelPassedImage").get<std::string>(),
                               chapter.at("LevelClosedImage").get<std::string>(),
                               chapter.at("LevelDisabledImage").get<std::string>(),
                               static_cast<int>(content._levels.size()) + 1,
                               static_cast<int>(ids.size())};
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const std::string id = ids[i].get<std::string>();
            auto found = byId.find(id);
            if (found == byId.end()) {
                // A level that is configured but not listed in a chapter is simply left out; a
                // listed one without a record is an error.
                throw std::runtime_error("chapter list names level \"" + id + "\", which is not configured");
            }
            const nlohmann::json& record = *found->second;
            ShippedLevel level;
            // Counted over all chapters, not within this one; Level() depends on it when it turns
            // a number into an index.
            level.number = static_cast<int>(content._levels.size()) + 1;
            level.id = id;
            level.lineCount = record.at("LineCount").get<int>();
            level.difficulty = record.at("LevelDifficulty").get<int>();
            for (const nlohmann::json& line : record.at("RightSolution")) {
                level.solution.push_back(LineOf(line));
            }
            for (const nlohmann::json& wall : record.at("Obstacles")) {
                level.walls.push_back(LineOf(wall));
            }
            level.units = Units(record.at("Units"));
            // The bush record is optional. Without it the hidden units stay empty and the uncover
            // count stays 0. The check also has to come first because reading an absent key of a
            // const JSON object with [] is not allowed.
            if (record.contains("UnitsInBushsFeatureConfig")) {
                const nlohmann::json& bushes = record["UnitsInBushsFeatureConfig"];
                level.hiddenUnits = Units(bushes.at("HiddenUnits"));
                level.uncoverLineNum = bushes.at("UncoverLineNum").get<int>();
            }
            level.chapterId = chapter.at("ChapterId").get<std::string>();
            level.skinId = chapter.at("LevelSkinId").get<std::string>();
            // The chapter is appended only after its levels, so the size here is still its own
            // 0-based index: 0 while the first chapter is being read.
            level.chapterIndex = static_cast<int>(content._chapters.size());
            level.positionInChapter = static_cast<int>(i);
            level.chapterSize = static_cast<int>(ids.size());
            content._levels.push_back(std::move(level));
        }
        content._chapters.push_back(std::move(shipped));
    }
    for (const nlohmann::json& entry : english.at("Data")) {
        // The first text wins when a key occurs twice, as emplace does not overwrite.
        content._english.emplace(entry.at("Key").get<std::string>(), entry.at("Value").get<std::string>());
    }
    return content;
}

const ShippedLevel& ShippedContent::Level(int number) const
{
    // The range is checked before the cast, since 0 or a negative number would turn into a huge
    // index.
    if (number < 1 || number > LevelCount()) {
        throw std::out_of_range("there is no level " + std::to_string(number));
    }
    return _levels[static_cast<std::size_t>(number - 1)];
}

int ShippedContent::NumberOf(const std::string& id) const
{
    // Searches in play order, so an id listed twice gives its earlier number.
    for (const ShippedLevel& level : _levels) {
        if (level.id == id) {
            return level.number;
        }
    }
    throw std::out_of_range("there is no level \"" + id + "\"");
}

const std::string& ShippedContent::English(const std::string& key) const { return _english.at(key); }

} // namespace E2E
