/*
 * Checks how a scene name and a level number given at the start become a scene and stored
 * progress. StartScene is called directly, with one error text shared by the calls.
 * ApplyLevelOption works on the preferences of a test world, and an empty text from it means
 * success.
 */
#include "app/AppTestSupport.hpp"

#include "app/StartOptions.hpp"
#include "engine/runtime/Preferences.hpp"

#include <gtest/gtest.h>

namespace {

TEST(StartScene, DefaultsToThePreloadSceneAndRefusesUnknownNames)
{
    std::string error;
    EXPECT_EQ(StartScene(std::nullopt, error), ScenesEnum::PreloadScene);
    EXPECT_EQ(StartScene(std::string("LobbyScene"), error), ScenesEnum::LobbyScene);
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(StartScene(std::string("lobbyscene"), error), std::nullopt);
    EXPECT_NE(error.find("\"lobbyscene\""), std::string::npos);
    EXPECT_NE(error.find("PreloadScene, LobbyScene and GameLevel"), std::string::npos);
}

// The option counts levels from 1 and the stored values count from 0, so level 4 is stored as 3.
struct LevelCase {
    const char* name;
    std::optional<int> storedFurthest;
    int level;
    int expectedToPlay;
    int expectedFurthest;
};

class LevelOption : public testing::TestWithParam<LevelCase> {};

TEST_P(LevelOption, SetsTheLevelToPlayAndRaisesTheFurthestLevel)
{
    const LevelCase& c = GetParam();
    AppTest::AppWorld world{{.scenes = false}};
    if (c.storedFurthest) {
        world.Runtime().Prefs().SetInt("CurLevelIdx", *c.storedFurthest);
    }
    EXPECT_EQ(ApplyLevelOption(world.Runtime(), c.level), "");
    // A second object reads the file, so the values must have reached the disk. The default -1
    // tells a missing key from the first level, 0.
    Engine::Preferences stored(world.DataDir() / "prefs.json");
    EXPECT_EQ(stored.GetInt("LevelIdxToPlay", -1), c.expectedToPlay);
    EXPECT_EQ(stored.GetInt("CurLevelIdx", -1), c.expectedFurthest);
}

// The furthest level is the larger of the stored one and level - 1: 1 rises to 4 for level 5,
// while 4 stays for level 2.
INSTANTIATE_TEST_SUITE_P(Cases, LevelOption,
                         testing::Values(LevelCase{"FirstRun", std::nullopt, 4, 3, 3},
                                         LevelCase{"FurtherThanReached", 1, 5, 4, 4},
                                         LevelCase{"AlreadyReached", 4, 2, 1, 4},
                                         LevelCase{"TheFirstLevel", std::nullopt, 1, 0, 0}),
                         [](const testing::TestParamInfo<LevelCase>& testInfo) { return std::string(testInfo.param.name); });

TEST(LevelOption, ALevelBeyondTheConfigurationIsRefusedAndNothingIsStored)
{
    AppTest::AppWorld world{{.scenes = false}};
    std::string error = ApplyLevelOption(world.Runtime(), 6);
    EXPECT_EQ(error, "--level 6: the game has 5 levels");
    EXPECT_FALSE(world.Runtime().Prefs().HasKey("LevelIdxToPlay"));
    EXPECT_FALSE(world.Runtime().Prefs().HasKey("CurLevelIdx"));
}

} // namespace
