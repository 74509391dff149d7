/*
 * Builds a four-level, two-chapter configuration as JSON in memory and puts it on disk for the
 * level tool to read. The constructor fills three documents, which a test may then change directly
 * or through Level(). Write() dumps them as they stand at that moment and Load() writes before it
 * reads, so a change made after Write() reaches the files only with the next Write() or Load().
 */
#include "LevelFixture.hpp"

#include "common/TestPaths.hpp"

#include <fstream>
#include <stdexcept>

namespace LevelToolTest {

Json Unit(bool zombie, int x, int y) { return Json{{"Zombie", zombie}, {"X", x}, {"Y", y}}; }

Json Segment(int x, int y, int x2, int y2) { return Json{{"StartX", x}, {"StartY", y}, {"EndX", x2}, {"EndY", y2}}; }

namespace {

Json LevelRecord(const std::string& id, int lineCount, Json units, Json walls, Json solution)
{
    return Json{{"Id", id},           {"LevelDifficulty", 1},      {"DisableUnitRandomRotation", true},
                {"LineCount", lineCount}, {"Units", std::move(units)}, {"Obstacles", std::move(walls)},
                {"RightSolution", std::move(solution)}};
}

Json Chapter(const std::string& id, const std::string& skin, Json levelIds)
{
    // The folder follows the skin and most picture names follow the id: skin Meadow with id meadow
    // gives skins/Meadow/MeadowLobbyBackground and skins/Meadow/meadow_level_passed.
    const std::string dir = "skins/" + skin + "/";
    return Json{{"ChapterId", id},
                {"LevelsMapSkinId", skin},
                {"LobbyBgSkinId", dir + skin + "LobbyBackground"},
                {"LevelSkinId", skin},
                {"NameLocale", "chapter_name_" + id},
                {"Siluete1EnabledImage", dir + id + "_siluete1_enabled"},
                {"Siluete2EnabledImage", dir + id + "_siluete2_enabled"},
                {"Siluete1DisabledImage", dir + id + "_siluete1_disabled"},
                {"Siluete2DisabledImage", dir + id + "_siluete2_disabled"},
                {"LevelAvailableImage", dir + id + "_level_available"},
                {"LevelPassedImage", dir + id + "_level_passed"},
                {"LevelClosedImage", dir + id + "_level_closed"},
                {"LevelDisabledImage", dir + id + "_level_disabled"},
                {"LevelsIds", std::move(levelIds)}};
}

} // namespace

// A list of one value is spelled Json::array: as a braced list of one, clang copies the value where GCC
// makes a list of it.
LevelFixture::LevelFixture()
{
    Json list = Json::array();
    list.push_back(LevelRecord("a_tutor", 1, {Unit(true, 16, 31), Unit(false, 16, 9)},
                               {Segment(0, 20, 12, 20), Segment(21, 20, 33, 20)},
                               Json::array({Segment(12, 20, 21, 20)})));
    // Row 20 is open from 7 to 13 and from 20 to 26; each solution line closes one of these gaps
    // from wall end to wall end.
    list.push_back(LevelRecord("a_2", 2, {Unit(true, 16, 32), Unit(false, 6, 8), Unit(false, 27, 8)},
                               {Segment(0, 20, 7, 20), Segment(13, 20, 20, 20), Segment(26, 20, 33, 20)},
                               {Segment(7, 20, 13, 20), Segment(20, 20, 26, 20)}));
    Json bushTutorial = LevelRecord(
        "b_tutor", 2, {Unit(true, 16, 32), Unit(false, 9, 12)},
        {Segment(0, 22, 12, 22), Segment(21, 22, 33, 22), Segment(17, 0, 17, 6), Segment(17, 14, 17, 21)},
        {Segment(12, 22, 21, 22), Segment(17, 6, 17, 14)});
    // The hidden zombie stands right of the wall on column 17 and the human left of it. With row
    // 22 shut, the hole from 6 to 14 in that wall is its way in, which the second solution line
    // closes.
    bushTutorial["UnitsInBushsFeatureConfig"] =
        Json{{"HiddenUnits", Json::array({Unit(true, 26, 10)})}, {"UncoverLineNum", 1}};
    list.push_back(bushTutorial);
    list.push_back(LevelRecord("b_2", 1, {Unit(true, 16, 32), Unit(false, 8, 12), Unit(false, 25, 12)},
                               {Segment(0, 22, 12, 22), Segment(21, 22, 33, 22), Segment(16, 6, 16, 21)},
                               Json::array({Segment(12, 22, 21, 22)})));
    levels = Json{{"Levels", list}};
    chapters = Json{{"IntroTutorialLevelId", "a_tutor"},
                    {"BushTutorialLevelId", "b_tutor"},
                    {"ChapterConfigs",
                     {Chapter("meadow", "Meadow", {"a_tutor", "a_2"}), Chapter("town", "Town", {"b_tutor", "b_2"})}}};
    // Parsing throws if the file cannot be read, so a test without the assets fails here and not
    // later in the tool.
    std::ifstream in(TestCommon::AssetsDir() / "config" / "LevelsSkinConfig.json");
    skins = Json::parse(in);
}

Json& LevelFixture::Level(const std::string& id)
{
    // The returned reference points into levels and holds only until the Levels array grows or is
    // replaced.
    for (Json& level : levels["Levels"]) {
        if (level["Id"] == id) {
            return level;
        }
    }
    throw std::invalid_argument("no fixture level " + id);
}

std::filesystem::path LevelFixture::Write()
{
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete when the path is returned. Opening truncates and the directory stays the same, so a
    // repeated call replaces the old texts.
    std::ofstream(_dir / "LevelsConfigs.json") << levels.dump(2);
    std::ofstream(_dir / "ChaptersListConfig.json") << chapters.dump(2);
    std::ofstream(_dir / "LevelsSkinConfig.json") << skins.dump(2);
    return _dir.Path();
}

LevelTool::LevelData LevelFixture::Load() { return LevelTool::LevelData::Load(Write()); }

} // namespace LevelToolTest
