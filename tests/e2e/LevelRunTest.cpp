#include "GameRunFixture.hpp"
#include "robot/Frames.hpp"
#include "robot/InputScriptWriter.hpp"
#include "robot/ObjectPaths.hpp"
#include "robot/ShippedContent.hpp"
#include "robot/StateDumpView.hpp"

#include "common/TestPaths.hpp"
#include "tools/sink/SinkProcess.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <signal.h>

// Levels played through the real program as a player plays them: drags between grid points, presses on the
// shown buttons, the state dumps and pictures of the frames in between.

namespace {

namespace fs = std::filesystem;
using namespace E2E;

// In the third meadow level the zombie stands in a pen whose gap is on the far side from this line: the line
// runs from the pen's left wall to its right wall below the zombie, is kept, and closes nothing.
constexpr GridLine kThirdLevelWrongLine{9, 16, 24, 16};
constexpr int kThirdLevel = 3;

struct Layout {
    std::string name;
    std::vector<std::string> arguments;
};

void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }

// The plain 540 x 960 surface, and the phone rules with the insets of a 1080 x 2340 phone (132 top, 102
// bottom) at the surface's half scale. The headless surface has no size flag, so the phone's own size is out
// of reach here.
const Layout kPlain{"Plain", {}};
const Layout kPhone{"Phone", {"--safe-area", "0,66,0,51"}};

nlohmann::json LinesJson(const std::vector<GridLine>& lines)
{
    nlohmann::json json = nlohmann::json::array();
    for (const GridLine& line : lines) {
        json.push_back({{line.x1, line.y1}, {line.x2, line.y2}});
    }
    return json;
}

bool AnyPairHasPath(const nlohmann::json& level)
{
    const nlohmann::json& pairs = level.at("pairs");
    return std::any_of(pairs.begin(), pairs.end(),
                       [](const nlohmann::json& pair) { return pair.at("hasPath").get<bool>(); });
}

/// Whether the path checker holds a pair with this unit (it learns of hidden units when their bushes open).
bool PairsInclude(const nlohmann::json& level, const UnitSpot& unit)
{
    const nlohmann::json spot = {unit.x, unit.y};
    const nlohmann::json& pairs = level.at("pairs");
    return std::any_of(pairs.begin(), pairs.end(), [&](const nlohmann::json& pair) {
        return pair.at(unit.zombie ? "zombie" : "human") == spot;
    });
}

/// The percent label at the end of the bar's animation after winning the furthest level: the bar moves from
/// (g + 1) / n to (g + 2) / n of the chapter's n levels, and the label shows the whole percent below it.
std::string ChapterPercentAfterWinning(const ShippedLevel& level)
{
    const int reached = std::min(level.positionInChapter + 2, level.chapterSize);
    return std::to_string(reached * 100 / level.chapterSize) + "%";
}

class LevelRun : public GameRun {
protected:
    static const ShippedContent& Content()
    {
        static const ShippedContent content = ShippedContent::Load(TestCommon::AssetsDir());
        return content;
    }

    /// Plays the script from a fresh start in the level scene at the 1-based level `number`; the state at the
    /// end goes to FinalDump().
    RunResult Play(int number, const InputScriptWriter& script, std::map<std::string, std::string> environment = {})
    {
        const fs::path file = work / ("script" + std::to_string(runs + 1) + ".txt");
        script.Write(file);
        std::vector<std::string> arguments = {"--headless", "--data-dir", data.string(), "--scene", "GameLevel",
                                              "--level", std::to_string(number), "--input-script", file.string(),
                                              "--dump-state", (work / "final.json").string()};
        arguments.insert(arguments.end(), layout.arguments.begin(), layout.arguments.end());
        return Run(arguments, std::move(environment));
    }

    fs::path DumpFile(const std::string& name) const { return work / (name + ".json"); }
    StateDumpView DumpOf(const std::string& name) const { return StateDumpView(ReadJson(DumpFile(name))); }
    StateDumpView FinalDump() const { return StateDumpView(ReadJson(work / "final.json")); }

    /// Where a picture of the run goes: the folder named by FENCELINE_E2E_SHOTS when it is set (to look at them
    /// after the run), else the run's own folder.
    fs::path ShotFile(const std::string& name)
    {
        fs::path folder = work / "shots";
        if (const char* kept = std::getenv("FENCELINE_E2E_SHOTS"); kept != nullptr && *kept != '\0') {
            folder = kept;
        }
        fs::create_directories(folder);
        _shots.push_back(folder / (layout.name + "-" + name + ".png"));
        return _shots.back();
    }

    void ExpectShotsWritten() const
    {
        for (const fs::path& shot : _shots) {
            EXPECT_EQ(PngSize(shot), (std::pair{540, 960})) << shot;
        }
    }

    /// Presses the intro tutorial through, with a picture of each of its four steps: the next button once each
    /// step has faded in (a press during the fade-in would not count). The level starts at `levelStart`; returns
    /// the frame from which the board takes lines, the last step faded out and the explanation in.
    int PressThroughIntroTutorial(InputScriptWriter& script, int levelStart)
    {
        // The first step starts to fade in one frame into the level; the next one once a step has faded out.
        constexpr int kSteps = 4;
        script.At(levelStart + 1 + Frames::Fade + Frames::AfterFadeIn);
        for (int step = 1; step <= kSteps; ++step) {
            script.Shot(ShotFile("intro-step" + std::to_string(step))).Wait(1).Press(Paths::IntroTutorialNext);
            if (step < kSteps) {
                script.Wait(2 * Frames::Fade + Frames::AfterFadeIn);
            }
        }
        return script.Wait(2 * Frames::Fade + 10).Frame();
    }

    /// Draws the level's solution, a line after the other; returns the frame in which the last one lifts, and
    /// leaves the script a few frames after it.
    static int DrawSolution(InputScriptWriter& script, const ShippedLevel& level)
    {
        int lifted = script.Frame();
        for (const GridLine& line : level.solution) {
            lifted = script.Line(line);
            script.At(lifted + 5);
        }
        return lifted;
    }

    Layout layout = kPlain;

private:
    std::vector<fs::path> _shots;
};

class LevelRunInLayouts : public LevelRun, public testing::WithParamInterface<Layout> {
protected:
    LevelRunInLayouts() { layout = GetParam(); }
};

TEST_P(LevelRunInLayouts, TheFirstThreeMeadowLevelsAreWonOneAfterAnother)
{
    const ShippedContent& content = Content();
    ASSERT_EQ(content.Level(1).id, content.introTutorialId) << "the game opens with the intro tutorial";
    ASSERT_EQ(content.Level(1).solution.size(), 1u);
    constexpr int kLevels = 3;
    constexpr int kAdvertLevel = 2;  // the first that is no tutorial level: its hint brings an advert

    InputScriptWriter script;
    int levelStart = 0;
    int hinted = 0;
    for (int number = 1; number <= kLevels; ++number) {
        const ShippedLevel& level = content.Level(number);
        const std::string tag = "level" + std::to_string(number);
        script.At(levelStart + 2).Dump(DumpFile(tag + "-start"));
        if (level.id == content.introTutorialId) {
            script.At(PressThroughIntroTutorial(script, levelStart)).Shot(ShotFile("intro-explanation"));
        }
        if (number == kAdvertLevel) {
            script.Wait(3).Press(Paths::HintButton);
            hinted = script.Frame();
            script.Wait(2).Dump(DumpFile("advert-counting"));
            const int overCard = script.Wait(1).Line(level.solution.front());
            script.At(overCard + 2).Dump(DumpFile("advert-line-over-card"));
            script.At(hinted + Frames::AdvertCountdown + Frames::Slack).Dump(DumpFile("advert-closable")).Shot(ShotFile("advert"));
            script.Wait(1).Press(Paths::AdvertClose);
            script.Wait(2).Dump(DumpFile("advert-closed")).Shot(ShotFile("tip"));
        }
        script.Wait(3);
        int lifted = 0;
        if (number == 1) {
            // The tutorial's single line, pictured while the finger moves and once it is kept.
            lifted = script.Line(level.solution.front());
            script.Wait(7).Shot(ShotFile("drag")).At(lifted + 20).Shot(ShotFile("kept-line"));
        } else {
            lifted = DrawSolution(script, level);
        }
        script.At(lifted + Frames::VictoryDelay - Frames::Slack).Dump(DumpFile(tag + "-before-victory"));
        script.At(lifted + Frames::VictoryDelay + Frames::Slack).Dump(DumpFile(tag + "-victory-opens"));
        script.At(lifted + Frames::VictoryDelay + Frames::BarAnimation + Frames::Slack).Dump(DumpFile(tag + "-victory"));
        script.Shot(ShotFile(tag + "-victory")).Wait(1).Press(Paths::WinNext);
        // The press loads the next level at the end of its frame.
        levelStart = script.Frame() + 1;
    }
    script.At(levelStart + 2).Dump(DumpFile("level4-start")).Wait(3).Quit();

    RunResult run = Play(1, script);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (int number = 1; number <= kLevels; ++number) {
        SCOPED_TRACE("level " + std::to_string(number));
        const ShippedLevel& level = content.Level(number);
        const std::string tag = "level" + std::to_string(number);
        const int linesUsed = static_cast<int>(level.solution.size());

        StateDumpView start = DumpOf(tag + "-start");
        ASSERT_TRUE(start.Valid()) << run.output;
        EXPECT_EQ(start.Level()["id"], level.id);
        EXPECT_EQ(start.Level()["index"], number - 1);
        EXPECT_EQ(start.Level()["linesUsed"], 0);
        EXPECT_EQ(start.Level()["linesLeft"], level.lineCount);
        EXPECT_EQ(start.Level()["result"], "playing");
        EXPECT_EQ(start.Prefs()["CurLevelIdx"], number - 1);
        EXPECT_EQ(start.Prefs()["LevelIdxToPlay"], number - 1);
        EXPECT_EQ(start.Text(Paths::LevelNumber), content.English("game_level_title") + " " + std::to_string(number));
        EXPECT_EQ(start.Text(Paths::LinesCount), std::to_string(level.lineCount));

        StateDumpView before = DumpOf(tag + "-before-victory");
        EXPECT_EQ(before.Level()["result"], "won") << "decided with the last line";
        EXPECT_FALSE(before.Shows(Paths::WinScreen)) << "the victory screen waits 2 s";
        EXPECT_TRUE(DumpOf(tag + "-victory-opens").Shows(Paths::WinScreen));

        StateDumpView won = DumpOf(tag + "-victory");
        EXPECT_EQ(won.Level()["id"], level.id);
        EXPECT_EQ(won.Level()["result"], "won");
        EXPECT_EQ(won.Level()["lines"], LinesJson(level.solution));
        EXPECT_EQ(won.Level()["linesUsed"], linesUsed);
        EXPECT_EQ(won.Level()["linesLeft"], level.lineCount - linesUsed);
        EXPECT_FALSE(AnyPairHasPath(won.Level())) << won.Level().dump();
        EXPECT_EQ(won.Level()["walking"], 0);
        EXPECT_EQ(won.Text(Paths::WinText), content.English("battle_win_screen_text_" + level.skinId));
        EXPECT_EQ(won.Text(Paths::WinPercent), ChapterPercentAfterWinning(level));
        const nlohmann::json* next = won.Element(Paths::WinNext);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->value("interactable", false), true);
        EXPECT_EQ(won.Prefs()["CurLevelIdx"], number - 1) << "progress moves with next, not with the victory";
    }

    StateDumpView counting = DumpOf("advert-counting");
    EXPECT_EQ(counting.Text(Paths::AdvertTitle), "Advertisement");
    EXPECT_FALSE(counting.Shows(Paths::AdvertClose)) << "the close control waits for the countdown";
    StateDumpView overCard = DumpOf("advert-line-over-card");
    EXPECT_TRUE(overCard.Shows(Paths::Advert));
    EXPECT_EQ(overCard.Level()["linesUsed"], 0) << "the card takes every tap";
    EXPECT_EQ(overCard.Level()["result"], "playing");
    EXPECT_TRUE(DumpOf("advert-closable").Shows(Paths::AdvertClose));
    EXPECT_TRUE(DumpOf("advert-closed").PathsStartingWith(Paths::Advert).empty());
    EXPECT_TRUE(DumpOf("level3-start").PathsStartingWith(Paths::Advert).empty())
        << "the second victory of the first minute shows no advert";
    EXPECT_EQ(LinesStartingWith(run.output, "[Log] AdsManager show ads").size(), 1u) << run.output;

    // The run's last state and the stored preferences: the fourth level is next, and the furthest.
    const ShippedLevel& fourth = content.Level(kLevels + 1);
    for (const StateDumpView& state : {DumpOf("level4-start"), FinalDump()}) {
        ASSERT_TRUE(state.Valid()) << run.output;
        EXPECT_EQ(state.Json()["scene"], "GameLevel");
        EXPECT_EQ(state.Level()["id"], fourth.id);
        EXPECT_EQ(state.Level()["index"], kLevels);
        EXPECT_EQ(state.Level()["linesUsed"], 0);
        EXPECT_EQ(state.Level()["result"], "playing");
        EXPECT_EQ(state.Prefs()["CurLevelIdx"], kLevels);
        EXPECT_EQ(state.Prefs()["LevelIdxToPlay"], kLevels);
    }
    const nlohmann::json stored = ReadJson(data / "prefs.json");
    EXPECT_EQ(stored["CurLevelIdx"], kLevels);
    EXPECT_EQ(stored["LevelIdxToPlay"], kLevels);
    ExpectShotsWritten();
}

TEST_P(LevelRunInLayouts, ALostLevelShowsTheWalkAndTheDefeatScreenAndRetryPlaysItAgain)
{
    const ShippedContent& content = Content();
    const ShippedLevel& level = content.Level(kThirdLevel);
    ASSERT_EQ(level.lineCount, 1) << "the wrong line must use the level's last line";
    ASSERT_EQ(std::count_if(level.units.begin(), level.units.end(), [](const UnitSpot& unit) { return unit.zombie; }),
              1);

    InputScriptWriter script;
    const int lifted = script.At(10).Line(kThirdLevelWrongLine);
    script.At(lifted + 1).Dump(DumpFile("lost"));
    script.At(lifted + Frames::Second).Dump(DumpFile("walking")).Shot(ShotFile("walk"));
    script.At(lifted + Frames::DefeatDelay - Frames::Slack).Dump(DumpFile("before-defeat"));
    script.At(lifted + Frames::DefeatDelay + Frames::Slack).Dump(DumpFile("defeat"));
    script.At(lifted + Frames::DefeatDelay + Frames::Second).Shot(ShotFile("defeat"));
    script.At(lifted + 6 * Frames::Second).Dump(DumpFile("walked"));
    script.Wait(1).Press(Paths::Retry);
    const int retried = script.Frame() + 1;
    script.At(retried + 2).Dump(DumpFile("retried"));
    DrawSolution(script, level);
    script.Dump(DumpFile("rewon")).Quit();

    RunResult run = Play(level.number, script);
    ASSERT_EQ(run.exitCode, 0) << run.output;

    StateDumpView lost = DumpOf("lost");
    ASSERT_TRUE(lost.Valid()) << run.output;
    EXPECT_EQ(lost.Level()["lines"], LinesJson({kThirdLevelWrongLine})) << "the line is kept";
    EXPECT_EQ(lost.Level()["result"], "lost");
    EXPECT_EQ(lost.Level()["linesLeft"], 0);
    EXPECT_TRUE(AnyPairHasPath(lost.Level()));

    StateDumpView walking = DumpOf("walking");
    EXPECT_EQ(walking.Level()["walking"], 1) << "one zombie walks, to one of the humans";
    EXPECT_FALSE(walking.Shows(Paths::GameOverScreen));

    EXPECT_FALSE(DumpOf("before-defeat").Shows(Paths::GameOverScreen)) << "the defeat screen waits 3 s";
    StateDumpView defeat = DumpOf("defeat");
    EXPECT_TRUE(defeat.Shows(Paths::GameOverScreen));
    EXPECT_EQ(defeat.Text(Paths::LoseText), content.English("battle_lose_screen_text_" + level.skinId));
    const nlohmann::json* retry = defeat.Element(Paths::Retry);
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->value("interactable", false), true);
    EXPECT_TRUE(defeat.Shows(Paths::Skip)) << "a level that is no tutorial can be skipped";

    StateDumpView walked = DumpOf("walked");
    EXPECT_EQ(walked.Level()["walking"], 0) << "the zombie stops before the human";
    EXPECT_EQ(walked.Level()["result"], "lost");

    StateDumpView retriedState = DumpOf("retried");
    EXPECT_EQ(retriedState.Level()["id"], level.id);
    EXPECT_EQ(retriedState.Level()["index"], level.number - 1);
    EXPECT_EQ(retriedState.Level()["linesUsed"], 0);
    EXPECT_EQ(retriedState.Level()["linesLeft"], level.lineCount);
    EXPECT_EQ(retriedState.Level()["result"], "playing");
    EXPECT_EQ(retriedState.Level()["lines"], nlohmann::json::array());
    EXPECT_EQ(retriedState.Level()["walking"], 0);
    EXPECT_FALSE(retriedState.Shows(Paths::GameOverScreen));
    EXPECT_EQ(retriedState.Prefs()["CurLevelIdx"], level.number - 1) << "a retry changes no progress";
    EXPECT_EQ(retriedState.Prefs()["LevelIdxToPlay"], level.number - 1);

    EXPECT_EQ(DumpOf("rewon").Level()["result"], "won") << "the retried level plays as a new one";
    ExpectShotsWritten();
}

TEST_P(LevelRunInLayouts, TheBushTutorialBlocksTheBoardUntilNextAndTheBushOpensAtItsLine)
{
    const ShippedContent& content = Content();
    const ShippedLevel& level = content.Level(content.NumberOf(content.bushTutorialId));
    ASSERT_FALSE(level.hiddenUnits.empty());
    ASSERT_GE(level.uncoverLineNum, 1);
    ASSERT_LE(level.uncoverLineNum, static_cast<int>(level.solution.size()));

    InputScriptWriter script;
    script.At(1 + Frames::Fade + 10).Shot(ShotFile("bush-tutorial")).Dump(DumpFile("bush-step"));
    const int blocked = script.Wait(1).Line(level.solution.front());
    script.At(blocked + 2).Dump(DumpFile("bush-line-under-blocker"));
    script.Wait(1).Press(Paths::BushTutorialNext);
    script.Wait(Frames::Fade + 5).Dump(DumpFile("bush-tutorial-over"));
    int lifted = 0;
    for (std::size_t i = 0; i < level.solution.size(); ++i) {
        lifted = script.Line(level.solution[i]);
        script.At(lifted + 2).Dump(DumpFile("bush-line" + std::to_string(i + 1))).Wait(3);
    }
    script.Quit();

    RunResult run = Play(level.number, script);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    StateDumpView step = DumpOf("bush-step");
    ASSERT_TRUE(step.Valid()) << run.output;
    EXPECT_TRUE(step.Shows(Paths::BushTutorialNext));
    EXPECT_FALSE(step.Text(Paths::BushTutorialText).empty());
    EXPECT_EQ(DumpOf("bush-line-under-blocker").Level()["linesUsed"], 0) << "the tutorial covers the board";

    StateDumpView over = DumpOf("bush-tutorial-over");
    EXPECT_FALSE(over.Shows(Paths::BushTutorialBlocker));
    for (const UnitSpot& hidden : level.hiddenUnits) {
        EXPECT_FALSE(PairsInclude(over.Level(), hidden)) << "the bushes are closed at the start";
    }
    for (std::size_t i = 1; i <= level.solution.size(); ++i) {
        SCOPED_TRACE("after line " + std::to_string(i));
        const nlohmann::json state = DumpOf("bush-line" + std::to_string(i)).Level();
        EXPECT_EQ(state["linesUsed"], static_cast<int>(i));
        for (const UnitSpot& hidden : level.hiddenUnits) {
            EXPECT_EQ(PairsInclude(state, hidden), static_cast<int>(i) >= level.uncoverLineNum) << state.dump();
        }
    }
    EXPECT_EQ(FinalDump().Level()["result"], "won");
    ExpectShotsWritten();
}

TEST_P(LevelRunInLayouts, TheSettingsOverlayCoversTheLevelUntilClosed)
{
    const ShippedContent& content = Content();
    // Its line passes the end of a third wall, so a marker shows there while the finger moves.
    const ShippedLevel& level = content.Level(content.NumberOf("town_05"));
    ASSERT_EQ(level.solution.size(), 1u);

    InputScriptWriter script;
    script.At(5).Press(Paths::HudSettings);
    script.Wait(30).Dump(DumpFile("settings")).Shot(ShotFile("settings"));
    const int underOverlay = script.Wait(1).Line(level.solution.front());
    script.At(underOverlay + 2).Dump(DumpFile("line-under-settings"));
    script.Wait(1).Press(Paths::SettingsClose);
    script.Wait(20).Dump(DumpFile("settings-closed"));
    constexpr int kSlowDrag = 40;
    const int lifted = script.Line(level.solution.front(), kSlowDrag);
    script.Wait(kSlowDrag - 4).Shot(ShotFile("drag-with-marker"));
    script.At(lifted + 2).Shot(ShotFile("kept-line-with-marker")).Dump(DumpFile("kept"));
    script.Wait(3).Quit();

    RunResult run = Play(level.number, script);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    StateDumpView settings = DumpOf("settings");
    ASSERT_TRUE(settings.Valid()) << run.output;
    const std::string panel(Paths::SettingsPanel);
    for (const char* button : {"SoundToggle", "MusicToggle", "VibroToggle", "LanguageButton", "BackToLobbyButton",
                               "CloseButton"}) {
        const nlohmann::json* element = settings.Element(panel + button);
        ASSERT_NE(element, nullptr) << button;
        EXPECT_EQ(element->value("button", false), true) << button;
        EXPECT_EQ(element->value("interactable", false), true) << button;
    }
    EXPECT_EQ(settings.Text(panel + "LanguageButton/Language"), "English");
    EXPECT_TRUE(settings.Text(panel + "Version").starts_with("version")) << settings.Text(panel + "Version");
    EXPECT_EQ(DumpOf("line-under-settings").Level()["linesUsed"], 0) << "the overlay covers the board";

    EXPECT_TRUE(DumpOf("settings-closed").PathsStartingWith(Paths::Settings).empty());
    StateDumpView kept = DumpOf("kept");
    EXPECT_EQ(kept.Level()["lines"], LinesJson(level.solution));
    EXPECT_EQ(kept.Level()["result"], "won");
    ExpectShotsWritten();
}

INSTANTIATE_TEST_SUITE_P(Layouts, LevelRunInLayouts, testing::Values(kPlain, kPhone),
                         [](const testing::TestParamInfo<Layout>& tested) { return tested.param.name; });

struct Progression {
    std::string reason;
    int playingLevelId = 0;  ///< one-based on the wire
    std::string name;
    int blocksUsed = 0;
    int completed = 0;       ///< one-based on the wire
    int difficulty = 0;

    auto Key() const { return std::tie(reason, playingLevelId, name, blocksUsed, completed, difficulty); }
    bool operator<(const Progression& other) const { return Key() < other.Key(); }
    bool operator==(const Progression& other) const { return Key() == other.Key(); }
};

std::ostream& operator<<(std::ostream& out, const Progression& p)
{
    return out << p.reason << " id " << p.playingLevelId << " " << p.name << " blocks " << p.blocksUsed
               << " completed " << p.completed << " difficulty " << p.difficulty;
}

TEST_F(LevelRun, TheSinkProgramSeesEveryLevelStartCompletionAndReplay)
{
    const ShippedContent& content = Content();
    const ShippedLevel& won = content.Level(kThirdLevel - 1);
    const ShippedLevel& lost = content.Level(kThirdLevel);
    const fs::path received = work / "program-sink.jsonl";
    SinkTest::SinkProcess sinkProgram({"--port", "0", "--out", received.string()});
    const std::string base = "http://127.0.0.1:" + std::to_string(sinkProgram.ListeningPort());

    // Win the level, go on, lose the next, retry it, and replay it from the level screen before any line.
    InputScriptWriter script;
    script.At(3);
    const int winning = DrawSolution(script, won);
    script.At(winning + Frames::VictoryDelay + Frames::Slack).Press(Paths::WinNext);
    const int losing = script.Wait(5).Line(kThirdLevelWrongLine);
    script.At(losing + Frames::DefeatDelay + Frames::Slack).Press(Paths::Retry);
    script.Wait(10).Press(Paths::HudReplay);
    script.Wait(30).Quit();
    RunResult run = Play(won.number, script, {{"FENCELINE_STATS_URL", base + "/event"},
                                               {"FENCELINE_FLOGS_URL", base + "/addlog"}});
    sinkProgram.Signal(SIGTERM);
    EXPECT_EQ(sinkProgram.Wait(), 0);
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // The furthest level is the one played, so the sent index is the level's number; a completion already
    // carries the next one, and the completed count is the played level's number.
    const int wonBlocks = static_cast<int>(won.solution.size());
    std::vector<Progression> expected = {
        {"level_start", won.number, won.id, 0, won.number, won.difficulty},
        {"level_complete", won.number + 1, won.id, wonBlocks, won.number, won.difficulty},
        {"level_start", lost.number, lost.id, 0, lost.number, lost.difficulty},
        {"level_replay", lost.number, lost.id, 1, lost.number, lost.difficulty},
        {"level_start", lost.number, lost.id, 0, lost.number, lost.difficulty},
        {"level_replay", lost.number, lost.id, 0, lost.number, lost.difficulty},
        {"level_start", lost.number, lost.id, 0, lost.number, lost.difficulty},
    };

    std::vector<Progression> sent;
    std::ifstream in(received);
    for (std::string line; std::getline(in, line);) {
        const nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
        if (!record.is_object() || record.value("kind", "") != "event" ||
            record["event"].value("type", "") != "user_progression") {
            continue;
        }
        EXPECT_TRUE(record["valid"].get<bool>()) << line;
        const nlohmann::json& event = record["event"];
        EXPECT_EQ(event["session_id/ui64"], 1) << line;
        sent.push_back({event.value("reason/td32", ""), event.value("playing_level_id/ui64", -1),
                        event.value("playing_level_name/td32", ""), event.value("blocks_used/ui64", -1),
                        event.value("total_playing_levels_completed/ui64", -1), event.value("difficulty/td32", -1)});
    }
    // Each event is a request of its own and two may overlap, so the sink's order is not the sending order;
    // the console shows that order.
    std::vector<Progression> sortedExpected = expected;
    std::sort(sortedExpected.begin(), sortedExpected.end());
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent, sortedExpected);

    std::vector<std::string> logged;
    for (const std::string& line : LinesStartingWith(run.output, "[Log] level_")) {
        logged.push_back(line.substr(std::string("[Log] ").size()));
    }
    std::vector<std::string> expectedLog;
    for (const Progression& p : expected) {
        expectedLog.push_back(p.reason + " playingLevelId: " + std::to_string(p.playingLevelId - 1) + " name " +
                              p.name);
    }
    EXPECT_EQ(logged, expectedLog);
}

} // namespace
