/*
 * Builds a miniature game configuration as JSON in memory and writes it out in the folder layout
 * that ShippedContent loads. The constructor fills three documents, for levels, chapters and
 * English texts, which refer to each other by ids and keys. A test may alter them before Write or
 * Load puts their current state on disk; later edits reach the files only with the next write.
 */
#include "ContentFixture.hpp"

#include <fstream>
#include <stdexcept>

namespace RobotTest {

namespace {

nlohmann::json Line(const E2E::GridLine& line)
{
    return {{"StartX", line.x1}, {"StartY", line.y1}, {"EndX", line.x2}, {"EndY", line.y2}};
}

// Makes the missing folders first and replaces an existing file. A file that could not be opened
// leaves the stream failed as well, so the one test after writing covers that case too.
void WriteJson(const std::filesystem::path& file, const nlohmann::json& json)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::trunc);
    out << json.dump(2);
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

} // namespace

nlohmann::json LevelRecord(const std::string& id, const std::vector<E2E::GridLine>& walls,
                           const std::vector<E2E::UnitSpot>& units, const std::vector<E2E::GridLine>& solution)
{
    // LineCount follows the length of the solution, so a level stored with one solution line
    // allows one line.
    nlohmann::json record = {{"Id", id}, {"LevelDifficulty", 1}, {"DisableUnitRandomRotation", false},
                             {"LineCount", static_cast<int>(solution.size())}};
    // Set to an array explicitly, since a level without units would otherwise be written with null
    // instead of an empty list. The same holds for the two lists below.
    record["Units"] = nlohmann::json::array();
    for (const E2E::UnitSpot& unit : units) {
        record["Units"].push_back({{"Zombie", unit.zombie}, {"X", unit.x}, {"Y", unit.y}});
    }
    record["Obstacles"] = nlohmann::json::array();
    for (const E2E::GridLine& wall : walls) {
        record["Obstacles"].push_back(Line(wall));
    }
    record["RightSolution"] = nlohmann::json::array();
    for (const E2E::GridLine& line : solution) {
        record["RightSolution"].push_back(Line(line));
    }
    return record;
}

ContentFixture::ContentFixture(std::vector<int> chapterSizes)
{
    levels = {{"Levels", nlohmann::json::array()}};
    chapters = {{"IntroTutorialLevelId", "c1_1"},
                {"BushTutorialLevelId", chapterSizes.size() > 1 ? "c2_1" : ""},
                {"ChapterConfigs", nlohmann::json::array()}};
    english = {{"Data", {{{"Key", "game_level_title"}, {"Value", "Level"}}}}};
    for (std::size_t c = 0; c < chapterSizes.size(); ++c) {
        const std::string chapter = "c" + std::to_string(c + 1);
        nlohmann::json ids = nlohmann::json::array();
        // Numbering starts again at 1 in each chapter: sizes 6 and 8 give c1_1 to c1_6 and then
        // c2_1 to c2_8.
        for (int i = 1; i <= chapterSizes[c]; ++i) {
            const std::string id = chapter + "_" + std::to_string(i);
            ids.push_back(id);
            // A wall with a gap, closed by the solution's one line.
            levels["Levels"].push_back(LevelRecord(id, {{16, 0, 16, 15}, {16, 24, 16, 39}},
                                                   {{true, 8, 20}, {false, 24, 20}}, {{16, 15, 16, 24}}));
        }
        const std::string skin = "Skin" + std::to_string(c + 1);
        chapters["ChapterConfigs"].push_back({{"ChapterId", chapter},
                                              {"LobbyBgSkinId", "skins/" + skin + "/Lobby"},
                                              {"LevelSkinId", skin},
                                              {"NameLocale", "chapter_name_" + chapter},
                                              {"LevelAvailableImage", chapter + "_available"},
                                              {"LevelPassedImage", chapter + "_passed"},
                                              {"LevelClosedImage", chapter + "_closed"},
                                              {"LevelDisabledImage", chapter + "_disabled"},
                                              {"LevelsIds", ids}});
        // This key has to equal the chapter's NameLocale above, while the win and lose texts are
        // keyed by the skin and not by the chapter id.
        english["Data"].push_back({{"Key", "chapter_name_" + chapter}, {"Value", "Chapter " + std::to_string(c + 1)}});
        english["Data"].push_back({{"Key", "battle_win_screen_text_" + skin}, {"Value", "Won in " + chapter}});
        english["Data"].push_back({{"Key", "battle_lose_screen_text_" + skin}, {"Value", "Lost in " + chapter}});
    }
}

// Returns a reference into the levels document, so a change made through it is what Write stores.
// An unknown id throws instead of adding a record.
nlohmann::json& ContentFixture::Level(const std::string& id)
{
    for (nlohmann::json& level : levels["Levels"]) {
        if (level["Id"] == id) {
            return level;
        }
    }
    throw std::out_of_range("the fixture has no level " + id);
}

void ContentFixture::Write(const std::filesystem::path& assetsDir) const
{
    WriteJson(assetsDir / "config" / "LevelsConfigs.json", levels);
    WriteJson(assetsDir / "config" / "ChaptersListConfig.json", chapters);
    WriteJson(assetsDir / "localization" / "English.json", english);
}

E2E::ShippedContent ContentFixture::Load(const std::filesystem::path& assetsDir) const
{
    Write(assetsDir);
    return E2E::ShippedContent::Load(assetsDir);
}

} // namespace RobotTest
