#include "GameRunFixture.hpp"
#include "robot/Frames.hpp"
#include "robot/InputScriptWriter.hpp"
#include "robot/ObjectPaths.hpp"
#include "robot/ShippedContent.hpp"
#include "robot/StateDumpView.hpp"

#include "common/TestPaths.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

// Every shipped level's solution drawn through the real program, line by line, as a finger drags it: creeping
// along with a move at every grid point, in the script's default ten moves and in a quick three-move swipe.
// The game's own line drawer decides where each line ends, so a line that a wall's tip cuts on the way shows
// up here as a kept line shorter than the solution's, and the level is not won.

namespace {

namespace fs = std::filesystem;
using namespace E2E;

// Frames at the scripted 1/60 s step.
constexpr int kBoardSettles = 5;   // from a level's first frame to a drag on an untutored board
constexpr int kBetweenLines = 5;   // from one line's lift to the next line's touch

int Length(const GridLine& line) { return std::max(std::abs(line.x2 - line.x1), std::abs(line.y2 - line.y1)); }

struct Pace {
    const char* name;
    int (*frames)(const GridLine& line);  // the moves of the line command
};

const Pace kPaces[] = {
    {"a move at every grid point", [](const GridLine& line) { return Length(line); }},
    {"ten moves", [](const GridLine&) { return 10; }},
    {"a three-move swipe", [](const GridLine&) { return 3; }},
};

nlohmann::json LinesJson(const std::vector<GridLine>& lines)
{
    nlohmann::json json = nlohmann::json::array();
    for (const GridLine& line : lines) {
        json.push_back({{line.x1, line.y1}, {line.x2, line.y2}});
    }
    return json;
}

const ShippedContent& Content()
{
    static const ShippedContent content = ShippedContent::Load(TestCommon::AssetsDir());
    return content;
}

std::vector<int> LevelNumbers()
{
    std::vector<int> numbers;
    for (int number = 1; number <= Content().LevelCount(); ++number) {
        numbers.push_back(number);
    }
    return numbers;
}

class SolutionDragRun : public GameRun, public testing::WithParamInterface<int> {
protected:
    /// Gets the level that starts at `levelStart` past its tutorial, if it has one; returns the frame from
    /// which its board takes lines.
    static int BoardReady(InputScriptWriter& script, const ShippedLevel& level, int levelStart)
    {
        const ShippedContent& content = Content();
        if (level.id == content.introTutorialId) {
            // The first step starts to fade in one frame into the level, each next one once a step has faded out.
            script.At(levelStart + 1 + Frames::Fade + Frames::AfterFadeIn).Press(Paths::IntroTutorialNext);
            for (int step = 2; step <= Frames::IntroSteps; ++step) {
                script.Wait(2 * Frames::Fade + Frames::AfterFadeIn).Press(Paths::IntroTutorialNext);
            }
            return script.Wait(2 * Frames::Fade + 10).Frame();
        }
        if (level.id == content.bushTutorialId) {
            script.At(levelStart + 1 + Frames::Fade + 10).Press(Paths::BushTutorialNext);
            return script.Wait(Frames::Fade + 5).Frame();
        }
        return levelStart + kBoardSettles;
    }

    fs::path DumpFile(int pace) const { return work / ("pace" + std::to_string(pace) + ".json"); }
};

TEST_P(SolutionDragRun, WinsTheLevelAtEveryPace)
{
    const ShippedLevel& level = Content().Level(GetParam());
    ASSERT_FALSE(level.solution.empty());

    // Each pace plays the level afresh: after the winning line, the replay button loads it again.
    InputScriptWriter script;
    int levelStart = 0;
    for (int pace = 0; pace < static_cast<int>(std::size(kPaces)); ++pace) {
        script.At(BoardReady(script, level, levelStart));
        int lifted = script.Frame();
        for (std::size_t i = 0; i < level.solution.size(); ++i) {
            lifted = script.Line(level.solution[i], kPaces[pace].frames(level.solution[i]));
            if (i + 1 < level.solution.size()) {
                script.At(lifted + kBetweenLines);
            }
        }
        script.At(lifted + 2).Dump(DumpFile(pace)).Wait(1).Press(Paths::HudReplay);
        // The press loads the level at the end of its frame.
        levelStart = script.Frame() + 1;
    }
    script.At(levelStart + 2).Quit();
    const fs::path file = work / "script.txt";
    script.Write(file);

    const RunResult run = Run({"--headless", "--data-dir", data.string(), "--scene", "GameLevel", "--level",
                               std::to_string(level.number), "--input-script", file.string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // An advert card would take the drags meant for the board; none is due within a level's first minute.
    EXPECT_TRUE(LinesStartingWith(run.output, "[Log] AdsManager show ads").empty()) << run.output;
    for (int pace = 0; pace < static_cast<int>(std::size(kPaces)); ++pace) {
        SCOPED_TRACE(level.id + " drawn with " + kPaces[pace].name);
        const StateDumpView state(ReadJson(DumpFile(pace)));
        ASSERT_TRUE(state.Valid()) << run.output;
        EXPECT_EQ(state.Level()["id"], level.id);
        EXPECT_EQ(state.Level()["lines"], LinesJson(level.solution)) << "the kept lines, against the solution";
        EXPECT_EQ(state.Level().value("result", ""), "won");
    }
}

INSTANTIATE_TEST_SUITE_P(ShippedLevels, SolutionDragRun, testing::ValuesIn(LevelNumbers()),
                         [](const testing::TestParamInfo<int>& param) { return Content().Level(param.param).id; });

} // namespace
