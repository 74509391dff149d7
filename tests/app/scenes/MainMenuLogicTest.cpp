/*
 * Checks what the lobby shows for given stored progress and what its buttons and keys do. Each
 * test builds a LobbyWorld with chosen chapter sizes and stored indexes, runs some frames, presses
 * objects by path, and then compares label texts, shown objects, the active scene and the
 * preferences file. Stored indexes count from 0 over all chapters, while labels show the number
 * plus one. The frame counts passed along give scene changes and overlays time to take effect
 * before the next check.
 */
#include "app/scenes/LobbyWorld.hpp"

#include "app/scenes/GameLogic.hpp"
#include "app/scenes/LevelSelectorScreen.hpp"
#include "app/scenes/MainMenuLogic.hpp"
#include "app/services/SoundsManager.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Label.hpp"
#include "game/board/GameModelService.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

// The lobby as a player meets it: the real scene template over a small configuration, pressed through the
// engine's pointer path.

namespace {

using LobbyTest::LobbySettings;
using LobbyTest::LobbyWorld;

constexpr const char* kPlay = "Lobby/SafeArea/PlayButton";

// The label must sit on the object at the path itself, not on a child. An absent path throws in
// Find, which ends the test with the path in the message.
std::string Text(LobbyWorld& world, const std::string& path)
{
    return world.Find(path).GetComponent<Engine::UI::Label>()->Text();
}

/// The background instance under the lobby's background root.
Engine::GameObject* Background(LobbyWorld& world)
{
    Engine::GameObject& root = world.Find("Lobby/Background");
    // Null means that nothing was put under the root. With several instances only the first would
    // be seen, which is why the chapter test also checks that there is exactly one.
    return root.Children().empty() ? nullptr : root.Children().front().get();
}

// One row of the table: the stored index, counted from 0, and what the lobby must show for it.
struct ChapterCase {
    int cur;
    const char* background;
    const char* picture;
    const char* chapterName;
};

class LobbyChapter : public testing::TestWithParam<ChapterCase> {};

// With chapters of 8, 8 and 6 levels the indexes split into 0 to 7, 8 to 15 and 16 to 21. Index 8
// is therefore the first level of the second chapter, labelled "Level 9".
TEST_P(LobbyChapter, ShowsTheBackgroundOfTheChapterReachedAndPlaysTheLobbyMusic)
{
    const ChapterCase& c = GetParam();
    LobbyWorld world({.chapters = {8, 8, 6}, .curLevelIdx = c.cur, .levelIdxToPlay = c.cur});
    world.Open(60);
    Engine::GameObject* background = Background(world);
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->Name(), c.background);
    ASSERT_NE(background->FindChild("Picture"), nullptr);
    EXPECT_EQ(background->FindChild("Picture")->GetComponent<Engine::UI::Image>()->Picture(), c.picture);
    EXPECT_EQ(world.Find("Lobby/Background").Children().size(), 1u);
    EXPECT_EQ(Text(world, "Lobby/SafeArea/Chapter/Text"), c.chapterName);
    EXPECT_EQ(Text(world, kPlay + std::string("/Level")), "Level " + std::to_string(c.cur + 1));

    const Engine::Audio::AudioSource* music = SoundsManager::Instance()->MusicSource();
    ASSERT_NE(music, nullptr);
    const auto& lobbyClips = SoundsManager::Instance()->ClipsOf(SoundType::LobbyMusic);
    // The lobby music type has a list of clips, so the test accepts whichever of them is playing.
    EXPECT_NE(std::find(lobbyClips.begin(), lobbyClips.end(), music->Clip()), lobbyClips.end());
    // The text after << is evaluated only when the expectation fails, so front() is never called
    // on an empty list.
    EXPECT_TRUE(world.Problems().empty()) << world.Problems().front();
}

// Indexes 7 and 8 lie on either side of a chapter border, while 0 and 21 are the first and the
// last level of the whole list.
INSTANTIATE_TEST_SUITE_P(Chapters, LobbyChapter,
                         testing::Values(ChapterCase{0, "MeadowLobbyBackground", "skins/Meadow/meadow_lobby_background", "Meadow"},
                                         ChapterCase{7, "MeadowLobbyBackground", "skins/Meadow/meadow_lobby_background", "Meadow"},
                                         ChapterCase{8, "TownLobbyBackground", "skins/Town/town_lobby_background", "Town"},
                                         ChapterCase{21, "GraveyardLobbyBackground",
                                                     "skins/Graveyard/graveyard_lobby_background", "Graveyard"}));

TEST(Lobby, ThePlayButtonPlaysTheStoredLevelAndChangesNothing)
{
    // The level to play may lie behind the furthest level: the selector's replay left it there.
    LobbyWorld world({.chapters = {8, 8}, .curLevelIdx = 9, .levelIdxToPlay = 3});
    world.Open();
    EXPECT_EQ(Text(world, kPlay + std::string("/Caption")), "Play");
    // The label follows the level to play, index 3, and not the furthest level, index 9, which
    // would read "Level 10".
    EXPECT_EQ(Text(world, kPlay + std::string("/Level")), "Level 4");
    // Taken before the press, so that the comparison after it covers the whole file and not just
    // the known keys.
    const std::string before = world.PrefsFileText();
    world.Click(kPlay);
    EXPECT_EQ(world.Runtime().ActiveSceneName(), "GameLevel");
    EXPECT_EQ(world.PrefsFileText(), before);
    // The scene is already active after the click's single frame; two more run before the level's
    // logic is looked up and its id read.
    world.Frames(2);
    auto* level = world.Runtime().FindObjectOfType<GameLogic>();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->CurLevelId(), "c1_4");
}

// There are 16 levels, so 99 is read as index 15 and -3 as index 0. That puts the background in
// the second chapter while the button offers the first level.
TEST(Lobby, StoredIndexesOutsideTheLevelsPlayTheNearestLevel)
{
    LobbyWorld world({.chapters = {8, 8}, .curLevelIdx = 99, .levelIdxToPlay = -3});
    world.Open();
    EXPECT_EQ(Background(world)->Name(), "TownLobbyBackground") << "the furthest level reads as the last one";
    EXPECT_EQ(Text(world, kPlay + std::string("/Level")), "Level 1");
    EXPECT_FALSE(world.Shown("Lobby/SafeArea/EveryLevelDone")) << "reaching is not winning";
    world.Click(kPlay, 3);
    auto* level = world.Runtime().FindObjectOfType<GameLogic>();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->CurLevelId(), "c1_1");
    // The correction applies to reading only: after playing, the file still holds the values that
    // were stored.
    EXPECT_EQ(world.Stored("CurLevelIdx"), 99);
    EXPECT_EQ(world.Stored("LevelIdxToPlay"), -3);
}

// No progress is stored here, so the lobby starts at the first level of the first chapter. That is
// why the translated texts name level 1 and the Meadow chapter.
TEST(Lobby, TheSettingsButtonOpensTheSettingsWithoutAWayBackToTheLobby)
{
    LobbyWorld world({.chapters = {8, 8}});
    world.Open();
    ASSERT_FALSE(world.Shown("SettingsScreen"));
    world.Click("Lobby/SafeArea/SettingsButton", 20);
    EXPECT_TRUE(world.Shown("SettingsScreen"));
    // The same settings screen can offer a way back to the lobby, which has to be hidden when it
    // is opened from the lobby itself.
    EXPECT_FALSE(world.Shown("SettingsScreen/SafeArea/Panel/BackToLobbyButton"));
    EXPECT_TRUE(world.Shown("SettingsScreen/SafeArea/Panel/CloseButton"));

    // The language button changes the lobby's own texts at once, the built ones too.
    world.Click("SettingsScreen/SafeArea/Panel/LanguageButton", 2);
    EXPECT_EQ(Text(world, kPlay + std::string("/Caption")), "Играть");
    EXPECT_EQ(Text(world, kPlay + std::string("/Level")), "Уровень 1");
    EXPECT_EQ(Text(world, "Lobby/SafeArea/Chapter/Text"), "Луг");

    world.Click("SettingsScreen/SafeArea/Panel/CloseButton");
    EXPECT_FALSE(world.Shown("SettingsScreen"));
    EXPECT_EQ(world.Runtime().ActiveSceneName(), "LobbyScene");
}

TEST(Lobby, EscapeClosesTheTopOverlayAndEnterPlays)
{
    LobbyWorld world({.chapters = {8, 8}});
    world.Open();
    // Each key press is followed by its own number of frames, so an overlay has time to close
    // before the next check.
    auto key = [&world](const char* name, int frames) {
        world.Input().InjectKeyDown(name);
        world.Frames(frames);
    };
    world.Click("Lobby/SafeArea/LevelsButton", 20);
    // Asserted rather than expected, because the covered click below proves nothing unless the
    // selector is really open.
    ASSERT_TRUE(world.Shown("LevelSelectorScreen"));
    world.Click("Lobby/SafeArea/SettingsButton", 20);  // covered by the selector: no settings
    EXPECT_FALSE(world.Shown("SettingsScreen"));
    key("Escape", 20);
    EXPECT_FALSE(world.Shown("LevelSelectorScreen"));
    world.Click("Lobby/SafeArea/SettingsButton", 20);
    ASSERT_TRUE(world.Shown("SettingsScreen"));
    key("Escape", 20);
    EXPECT_FALSE(world.Shown("SettingsScreen"));
    key("Escape", 20);  // nothing left to close: nothing happens
    EXPECT_EQ(world.Runtime().ActiveSceneName(), "LobbyScene");
    // Enter acts like the play button, but only after the overlays are gone: the run has to leave
    // the lobby for the level scene.
    key("Return", 3);
    EXPECT_EQ(world.Runtime().ActiveSceneName(), "GameLevel");
}

// The name becomes the suffix of the test's name, and GoogleTest accepts only letters, digits and
// underscores there.
struct DoneCase {
    const char* name;
    std::vector<int> chapters;
    std::optional<int> finalLevelWonIdx;
    bool done;
};

class LobbyGameEnd : public testing::TestWithParam<DoneCase> {};

// The end message depends on the won index being the last index of the current list. With {8, 8}
// the last index is 15 and a stored 15 matches; with {8, 8, 6} it is 21, so the same 15 no longer
// counts. The chapter title and the message exclude each other.
TEST_P(LobbyGameEnd, SaysThatEveryLevelIsDoneOnlyOnceTheLastLevelIsWon)
{
    const DoneCase& c = GetParam();
    LobbyWorld world({.chapters = c.chapters, .curLevelIdx = 15, .levelIdxToPlay = 15,
                      .finalLevelWonIdx = c.finalLevelWonIdx});
    world.Open();
    EXPECT_EQ(world.Shown("Lobby/SafeArea/EveryLevelDone"), c.done);
    EXPECT_EQ(world.Shown("Lobby/SafeArea/Chapter"), !c.done);
    EXPECT_EQ(world.Logic().EveryLevelDone(), c.done);
    // The play button keeps offering index 15 in all three cases, whether or not the end has been
    // reached.
    EXPECT_EQ(Text(world, kPlay + std::string("/Level")), "Level 16");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LobbyGameEnd,
    testing::Values(DoneCase{"LastLevelWon", {8, 8}, 15, true},
                    DoneCase{"LastLevelReachedNotWon", {8, 8}, std::nullopt, false},
                    // Levels added since the end was reached: the game goes on.
                    DoneCase{"LevelsAddedSince", {8, 8, 6}, 15, false}),
    [](const testing::TestParamInfo<DoneCase>& param) { return std::string(param.param.name); });

TEST(Lobby, AfterTheLastLevelThePlayerLandsInALobbyThatSaysSoAndStillPlays)
{
    LobbyWorld world({.chapters = {8, 8}, .curLevelIdx = 15, .levelIdxToPlay = 15});
    // Starts in the level scene without Open, so the lobby is entered the way a player comes to it
    // after a victory.
    world.Runtime().LoadScene("GameLevel");
    world.Frames(3);
    auto* level = world.Runtime().FindObjectOfType<GameLogic>();
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->CurLevelId(), "c2_8");
    level->NextLevel();  // what the victory screen's next button does
    world.Frames(3);
    ASSERT_EQ(world.Runtime().ActiveSceneName(), "LobbyScene");
    // Index 15 is the last one, so going on does not move the stored indexes to 16; the win is
    // recorded under its own key instead.
    EXPECT_EQ(world.Stored("CurLevelIdx"), 15);
    EXPECT_EQ(world.Stored("LevelIdxToPlay"), 15);
    EXPECT_EQ(world.Stored("FinalLevelWonIdx"), 15);
    EXPECT_TRUE(world.Shown("Lobby/SafeArea/EveryLevelDone"));
    EXPECT_EQ(Text(world, "Lobby/SafeArea/EveryLevelDone/Text"), "Every level done!");

    // Its play button plays the last level again.
    world.Click(kPlay, 3);
    level = world.Runtime().FindObjectOfType<GameLogic>();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->CurLevelId(), "c2_8");
    // The next run still knows.
    world.App().Restart();
    // The value is read from the file and not from the restarted run's objects, so it shows that
    // the win was saved.
    EXPECT_EQ(world.Stored("FinalLevelWonIdx"), 15);
}

// Chapters of 6 and 8 levels put index 5 at "c1_6" and index 6 at "c2_1", so the dump has to carry
// the count across the chapter border. Its 14 entries are the sum of both.
TEST(Lobby, TheStateDumpListsTheSelectorsLevelsWithTheirButtons)
{
    LobbyWorld world({.chapters = {6, 8}, .curLevelIdx = 5, .levelIdxToPlay = 2});
    world.Open();
    nlohmann::ordered_json closed;
    world.Logic().ReportState(closed);
    EXPECT_EQ(closed["lobby"]["curLevelIdx"], 5);
    EXPECT_EQ(closed["lobby"]["levelIdxToPlay"], 2);
    EXPECT_EQ(closed["lobby"]["chapter"], "c1");
    EXPECT_FALSE(closed["lobby"]["selector"]["shown"].get<bool>());
    // The list is filled only while the selector is open; before that the dump has the key with an
    // empty list.
    EXPECT_TRUE(closed["lobby"]["selector"]["levels"].empty());

    world.Click("Lobby/SafeArea/LevelsButton", 2);
    nlohmann::ordered_json open;
    world.Logic().ReportState(open);
    const auto& levels = open["lobby"]["selector"]["levels"];
    ASSERT_EQ(levels.size(), 14u) << "fillers are no levels";
    EXPECT_EQ(levels[5]["idx"], 5);
    EXPECT_EQ(levels[5]["number"], "6");
    EXPECT_TRUE(levels[5]["availabled"].get<bool>());
    EXPECT_TRUE(levels[4]["passed"].get<bool>());
    EXPECT_EQ(levels[6]["id"], "c2_1");
    // The dumped path begins with the scene's root, "LobbyScene", which Find leaves out. The line
    // after it compares addresses, so the path, the row number and the button lookup must all lead
    // to the same object.
    EXPECT_EQ(levels[5]["button"], "LobbyScene/LevelSelectorScreen/SafeArea/Panel/Scroll/Levels/Row2/Level6");
    EXPECT_EQ(&world.Find("LevelSelectorScreen/SafeArea/Panel/Scroll/Levels/Row2/Level6"), &world.LevelButton(6));
}

} // namespace
