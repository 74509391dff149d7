/*
 * Checks how the service turns three JSON texts (levels, skins, chapters) into records, and how it
 * refuses bad ones. The fixture writes the texts into a temporary config folder and points a
 * Runtime at it, so Init reads them by name from the asset root; the last two tests skip the files
 * and hand the texts to Load through a callback. A failed load must throw RemoteConfigsLoadError,
 * log one error and leave the records as they were. Valid texts are shared by the tests, and each
 * failure case spoils one of them.
 */
#include "game/board/RemoteConfigsService.hpp"

#include "common/TempDir.hpp"
#include "engine/runtime/Console.hpp"
#include "engine/runtime/Runtime.hpp"
#include "game/board/Utils.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// The two levels are complementary: fields left out of one are set in the other, so defaults and
// parsed values are both covered. The Comment key belongs to no record and must not make the load
// fail.
const char* const LevelsText = R"({
  "Levels": [
    {"Id": "tutor_1", "LevelDifficulty": 2, "LineCount": 3, "Comment": "ignored",
     "Units": [{"Zombie": true, "X": 4, "Y": 5}, {"X": 30, "Y": 35}],
     "Obstacles": [{"StartX": 1, "StartY": 2, "EndX": 10, "EndY": 2}],
     "RightSolution": [{"StartX": 3, "StartY": 4, "EndX": 5, "EndY": 6}]},
    {"Id": "level_2", "DisableUnitRandomRotation": true,
     "UnitsInBushsFeatureConfig": {"HiddenUnits": [{"Zombie": false, "X": 7, "Y": 8}], "UncoverLineNum": 2}}
  ]
})";
const char* const SkinsText = R"({
  "LevelsSkins": [{"Id": "forest", "ObstaclePrefabName": "Wall", "DrawableObstaclePrefabName": "Fence",
                   "BackgroundPrefabName": "Bg", "ZombieSkinId": "z", "HumanSkinId": "h", "UnitsInBushsSkinId": "b"}],
  "UnitsSkins": [{"Id": "z", "VisualName": "Zombie", "WinScreenPrefabName": "zw", "MoveSpeed": 0.25},
                 {"Id": "h", "VisualName": "Human", "MoveSpeed": 0.5}],
  "UnitInBushSkins": [{"Id": "b", "VisualName": "Bush"}]
})";
// level_2 is listed in both chapters. Counted across chapters, the level indices are 0 tutor_1, 1
// level_2 (both in A) and 2 level_2 (in B).
const char* const ChaptersText = R"({
  "IntroTutorialLevelId": "tutor_1", "BushTutorialLevelId": "level_2",
  "ChapterConfigs": [{"ChapterId": "A", "LevelSkinId": "forest", "LevelPassedImage": "passed",
                      "LevelsIds": ["tutor_1", "level_2"]},
                     {"ChapterId": "B", "LevelsIds": ["level_2"]}]
})";

class RemoteConfigsServiceTest : public testing::Test {
protected:
    // The stream is a temporary that closes at the end of its statement, so the text is on disk
    // before a service reads it. Writing a name again replaces the earlier text, which the failure
    // cases rely on.
    void Write(const std::string& name, const std::string& text)
    {
        std::filesystem::create_directories(_assets.Path() / "config");
        std::ofstream(_assets.Path() / "config" / (name + ".json")) << text;
    }

    void WriteAll()
    {
        Write("LevelsConfigs", LevelsText);
        Write("LevelsSkinConfig", SkinsText);
        Write("ChaptersListConfig", ChaptersText);
    }

    // The returned reference belongs to the given runtime, so that runtime must outlive its use.
    RemoteConfigsService& MakeService(Engine::Runtime& runtime)
    {
        return runtime.CreateObject("RemoteConfigsService")->AddComponent<RemoteConfigsService>();
    }

    // Assets and data go to separate temporary folders. The tests keep their Runtime as a local,
    // so it is gone before the fixture removes the folders.
    Engine::RuntimeSettings Settings() const
    {
        Engine::RuntimeSettings settings;
        settings.assetRoots = {_assets.Path()};
        settings.dataDir = _data.Path();
        return settings;
    }

    // The output switch is static and outlives the test, so TearDown has to turn it back on for
    // the tests that follow.
    void SetUp() override { Engine::Console::SetDefaultOutput(false); }
    void TearDown() override { Engine::Console::SetDefaultOutput(true); }

    TestCommon::TempDir _assets;
    TestCommon::TempDir _data;
};

TEST_F(RemoteConfigsServiceTest, InitReadsTheThreeTextsIntoTheirRecords)
{
    WriteAll();
    Engine::Runtime runtime(Settings());
    RemoteConfigsService& service = MakeService(runtime);
    service.Init();
    ASSERT_TRUE(service.IsLoaded());

    const auto& levels = service.LevelsConfigs().Levels;
    ASSERT_EQ(levels.size(), 2U);
    const LevelConfig& first = levels[0];
    EXPECT_EQ(first.Id, "tutor_1");
    EXPECT_EQ(first.LevelDifficulty, 2);
    EXPECT_EQ(first.LineCount, 3);
    // The key is absent from the first level, so this reads the default.
    EXPECT_FALSE(first.DisableUnitRandomRotation);
    ASSERT_EQ(first.Units.size(), 2U);
    EXPECT_TRUE(first.Units[0].Zombie);
    EXPECT_EQ(first.Units[0].X, 4);
    // The second unit has no Zombie key; absent means false, that is, a human.
    EXPECT_FALSE(first.Units[1].Zombie);
    EXPECT_EQ(first.Obstacles[0].EndX, 10);
    EXPECT_EQ(first.RightSolution[0].EndY, 6);
    // An absent block stays an empty optional instead of becoming a record with default values, so
    // it must be tested before it is dereferenced.
    EXPECT_FALSE(first.UnitsInBushsFeatureConfig.has_value());
    EXPECT_FALSE(first.HasHiddenUnits());
    EXPECT_TRUE(first.IsTutorial());

    const LevelConfig& second = *service.LevelsConfigs().FindLevel("level_2");
    EXPECT_TRUE(second.DisableUnitRandomRotation);
    EXPECT_EQ(second.LineCount, 0);
    EXPECT_TRUE(second.Units.empty());
    EXPECT_TRUE(second.HasHiddenUnits());
    EXPECT_EQ(second.UnitsInBushsFeatureConfig->UncoverLineNum, 2);
    EXPECT_EQ(second.UnitsInBushsFeatureConfig->HiddenUnits[0].Y, 8);
    EXPECT_FALSE(second.IsTutorial());

    const auto& skins = service.LevelsSkinConfig();
    EXPECT_EQ(skins.FindLevelSkin("forest")->DrawableObstaclePrefabName, "Fence");
    EXPECT_FLOAT_EQ(skins.FindUnitSkin("z")->MoveSpeed, 0.25f);
    EXPECT_EQ(skins.FindUnitSkin("h")->WinScreenPrefabName, "");
    EXPECT_EQ(skins.FindUnitInBushSkin("b")->VisualName, "Bush");
    // Ids are compared with case: "z" exists and "Z" does not, and an unknown id gives a null
    // pointer.
    EXPECT_EQ(skins.FindUnitSkin("Z"), nullptr);

    const auto& chapters = service.ChaptersListConfig();
    EXPECT_EQ(chapters.IntroTutorialLevelId, "tutor_1");
    EXPECT_EQ(chapters.FindChapter("A")->LevelPassedImage, "passed");
    // The index runs on through the chapters: A holds indices 0 and 1, so 2 is the first level of
    // B. Index 3 is past the end and gives no value.
    EXPECT_EQ(Utils::GetLevelIdByLevelIdx(2, service), "level_2");
    EXPECT_EQ(Utils::GetChapterIdByLevelIdx(2, service), "B");
    EXPECT_EQ(Utils::GetChapterIdByLevelIdx(3, service), std::nullopt);
}

TEST_F(RemoteConfigsServiceTest, InitKeepsTheServiceAcrossSceneLoads)
{
    WriteAll();
    Engine::Runtime runtime(Settings());
    runtime.RegisterScene("Next", [](Engine::Runtime&) {});
    RemoteConfigsService& service = MakeService(runtime);
    // The control object: it must die with its scene, which shows that the load really took place
    // and that the service did not survive by chance.
    Engine::ObjectRef other = runtime.CreateObject("SceneObject");
    // A reference that can tell whether its target is still alive; the plain C++ reference must
    // not be used for that after the scene change.
    auto ref = Engine::RefTo(service);
    service.Init();
    runtime.LoadScene("Next");
    runtime.RunFrames(2);
    EXPECT_TRUE(ref.IsAlive());
    EXPECT_FALSE(other.IsAlive());
    EXPECT_EQ(runtime.FindObjectOfType<RemoteConfigsService>(), ref.Get());
}

struct FailureCase {
    // Becomes the last part of the test's name, so it may contain only letters, digits and
    // underscores.
    const char* name;
    const char* brokenText;  // replaces this text; nullptr removes it
    const char* text;
    // Pieces that must each occur in the exception's message, so the rest of the wording can
    // change freely.
    std::vector<std::string> messageParts;
};

class RemoteConfigsServiceFailureTest : public RemoteConfigsServiceTest,
                                        public testing::WithParamInterface<FailureCase> {};

// Starts from three valid texts and spoils one, so the error can only come from the text named in
// the case.
TEST_P(RemoteConfigsServiceFailureTest, NamesTheTextAndTheProblemInTheConsoleAndTheError)
{
    const FailureCase& c = GetParam();
    WriteAll();
    // A null text stands for a missing file, while an empty string is a file that exists but holds
    // no JSON; the two give different messages.
    if (c.text == nullptr) {
        std::filesystem::remove(_assets.Path() / "config" / (std::string(c.brokenText) + ".json"));
    } else {
        Write(c.brokenText, c.text);
    }
    std::vector<std::string> errors;
    // The handler captures the local list by reference, so it has to be removed before the list
    // goes out of scope.
    const auto handler = Engine::Console::LogMessageReceived().Add(
        [&](const std::string& text, const std::string&, Engine::LogType type) {
            if (type == Engine::LogType::Error) {
                errors.push_back(text);
            }
        });
    Engine::Runtime runtime(Settings());
    RemoteConfigsService& service = MakeService(runtime);
    try {
        service.Init();
        // Reached only when no exception was thrown; without it a load that wrongly succeeds would
        // skip the message checks unnoticed.
        ADD_FAILURE() << "Init succeeded";
    } catch (const RemoteConfigsLoadError& error) {
        EXPECT_EQ(error.TextName(), c.brokenText);
        for (const std::string& part : c.messageParts) {
            EXPECT_NE(std::string(error.what()).find(part), std::string::npos) << error.what() << " lacks " << part;
        }
    }
    // Removed before the ASSERT below, because a failing ASSERT returns from the test at once and
    // would leave the handler behind.
    Engine::Console::LogMessageReceived().Remove(handler);
    // The problem is logged once, not again for each text or on the way out. The check also guards
    // the access to errors[0].
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_NE(errors[0].find(std::string("\"") + c.brokenText + "\""), std::string::npos) << errors[0];
    EXPECT_FALSE(service.IsLoaded());
    // Nothing is taken over from a partly good set: even when only the chapters are broken, the
    // valid levels must not show up.
    EXPECT_TRUE(service.LevelsConfigs().Levels.empty());
    EXPECT_TRUE(service.ChaptersListConfig().ChapterConfigs.empty());
}

// Points may lie off the board by at most its own size: columns 0 - 34 = -34 to 33 + 34 = 67, rows
// 0 - 40 = -40 to 39 + 40 = 79. So Y 80 and X -35 are the first refused values on their sides.
// Messages give the path to the field with its list index, and the id of the level or skin where
// it has one.
INSTANTIATE_TEST_SUITE_P(
    Cases, RemoteConfigsServiceFailureTest,
    testing::Values(FailureCase{"MissingLevels", "LevelsConfigs", nullptr, {"missing"}},
                    FailureCase{"MissingChapters", "ChaptersListConfig", nullptr, {"missing"}},
                    FailureCase{"NotJson", "LevelsSkinConfig", "{\n  \"LevelsSkins\": [,]\n}", {"line 2"}},
                    FailureCase{"EmptyText", "LevelsConfigs", "", {"invalid JSON"}},
                    FailureCase{"WrongType", "LevelsConfigs", R"({"Levels": [{"Id": "a"}, {"LineCount": "3"}]})",
                                {"Levels[1].LineCount", "number"}},
                    FailureCase{"RootNotAnObject", "ChaptersListConfig", "[1, 2]", {"object"}},
                    // Points far off the board once had walls laid over billions of grid steps.
                    FailureCase{"UnitAtTheEndOfTheIntRange", "LevelsConfigs",
                                R"({"Levels": [{"Id": "a", "Units": [{"X": 3, "Y": 3}, {"X": 2147483647, "Y": 3}]}]})",
                                {"Levels[0] (\"a\"): Units[1].X is 2147483647, too far off the board",
                                 "columns -34..67 are accepted; the board has 0..33"}},
                    FailureCase{"WallFromTheStartOfTheIntRange", "LevelsConfigs",
                                R"({"Levels": [{"Id": "a"}, {"Id": "b", "Obstacles": [{"StartX": 1, "StartY": -2147483648,
                                    "EndX": 2147483647, "EndY": 2147483647}]}]})",
                                {"Levels[1] (\"b\"): Obstacles[0].StartY is -2147483648", "rows -40..79"}},
                    FailureCase{"HiddenUnitJustBeyondTheMargin", "LevelsConfigs",
                                R"({"Levels": [{"Id": "a", "UnitsInBushsFeatureConfig": {"HiddenUnits": [{"X": 1, "Y": 80}]}}]})",
                                {"UnitsInBushsFeatureConfig.HiddenUnits[0].Y is 80"}},
                    FailureCase{"SolutionEndJustBeyondTheMargin", "LevelsConfigs",
                                R"({"Levels": [{"Id": "a", "RightSolution": [{"EndX": -35}]}]})",
                                {"RightSolution[0].EndX is -35"}},
                    FailureCase{"NegativePace", "LevelsSkinConfig",
                                R"({"UnitsSkins": [{"Id": "z", "MoveSpeed": 0.2}, {"Id": "h", "MoveSpeed": -1}]})",
                                {"UnitsSkins[1] (\"h\").MoveSpeed is -1; seconds per grid step cannot be negative"}}),
    [](const testing::TestParamInfo<FailureCase>& param) { return std::string(param.param.name); });

// Uses the extreme accepted values on both axes, the counterpart of the cases just beyond the
// margin.
TEST(RemoteConfigsServiceLoadTest, PointsOffTheBoardByAtMostItsOwnSizeAreKept)
{
    // The path rules skip such points and the level tool reports them; they are not the configuration's to refuse.
    const std::string levels = R"({"Levels": [{"Id": "a", "Units": [{"X": -34, "Y": 79}, {"X": 67, "Y": -40}],
        "Obstacles": [{"StartX": 0, "StartY": 20, "EndX": 40, "EndY": 20}]}]})";
    RemoteConfigsService service;
    // An empty object is enough for the other two texts, since their lists may be absent. No
    // runtime is needed when the texts come from a callback.
    service.Load([&](std::string_view name) -> std::optional<std::string> {
        return name == "LevelsConfigs" ? levels : std::string("{}");
    });
    ASSERT_TRUE(service.IsLoaded());
    EXPECT_EQ(service.LevelsConfigs().Levels[0].Units[1].X, 67);
    EXPECT_EQ(service.LevelsConfigs().Levels[0].Obstacles[0].EndX, 40);
}

TEST(RemoteConfigsServiceLoadTest, LoadsFromAnySourceOfTexts)
{
    // There is no fixture here, so the test mutes the console itself and restores it at the end.
    // It uses EXPECT throughout, as a failing ASSERT would return before the last line.
    Engine::Console::SetDefaultOutput(false);
    auto service = std::make_shared<RemoteConfigsService>();
    service->Load([](std::string_view name) -> std::optional<std::string> {
        if (name == "LevelsConfigs") {
            return LevelsText;
        }
        if (name == "LevelsSkinConfig") {
            return SkinsText;
        }
        if (name == "ChaptersListConfig") {
            return ChaptersText;
        }
        return std::nullopt;
    });
    EXPECT_TRUE(service->IsLoaded());
    EXPECT_EQ(service->LevelsConfigs().Levels.size(), 2U);
    // A failing reload keeps what was loaded.
    EXPECT_THROW(service->Load([](std::string_view) { return std::optional<std::string>("{"); }),
                 RemoteConfigsLoadError);
    // The broken text "{" was offered for every name, yet the two levels from the first load are
    // still there.
    EXPECT_EQ(service->LevelsConfigs().Levels.size(), 2U);
    Engine::Console::SetDefaultOutput(true);
}

} // namespace
