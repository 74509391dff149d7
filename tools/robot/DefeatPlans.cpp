/*
 * Builds scripted runs that lose a level by drawing a wrong line after the opening lines of its
 * solution. A scout run tries a candidate line and dumps the outcome, from which ScoutLost tells
 * whether that line really loses. The full defeat run loses, checks the defeat screen, retries,
 * loses again, skips and starts the next level. Both draw the lines of LosingTry, and frame
 * numbers returned by one step set the time of the next.
 */
#include "robot/DefeatPlans.hpp"

#include "robot/Frames.hpp"
#include "robot/LevelSteps.hpp"
#include "robot/LobbySteps.hpp"
#include "robot/ObjectPaths.hpp"
#include "robot/PictureRanks.hpp"

#include <algorithm>

namespace E2E {

namespace {

// The placement and kind of advert the skip shows.
constexpr const char* kSkipPlacement = "Defeat_Screen_Skip_Button";
constexpr const char* kSkipAdUnit = "Interstitial";

/// Draws the losing try from `from` and checks the level lost at once; returns the frame the last line lifts.
int Lose(PlanBuilder& builder, const ShippedLevel& level, const GridLine& wrong, int from, const std::string& step)
{
    builder.Script().At(from);
    const std::vector<GridLine> lines = LosingTry(level, wrong);
    const int lifted = DrawLines(builder, lines);
    builder.Script().At(lifted + 2);
    // The check holds the level by reference but its own copy of the expected lines, so the level
    // must live as long as the check does.
    builder.Dump(level.number, step, [&level, kept = LinesJson(lines)](const StateDumpView& dump, Expect& expect) {
        const nlohmann::json& state = dump.Level();
        expect.Equal("kept lines", state.value("lines", nlohmann::json::array()), kept);
        // The fallback values differ from the expected ones, so a field absent from the dump fails
        // the check.
        expect.Equal("level result", state.value("result", ""), "lost");
        expect.Equal("lines left", state.value("linesLeft", -1), 0);
        expect.Equal("lines used", state.value("linesUsed", -1), level.lineCount);
    });
    return lifted;
}

/// Checks the defeat screen the configured time after the last line.
void ExpectDefeatScreen(PlanBuilder& builder, const ShippedContent& content, const ShippedLevel& level, int lifted,
                        const std::string& step)
{
    InputScriptWriter& script = builder.Script();
    // One dump before the delay and one after it, each Slack frames away, pin down when the screen
    // appears without demanding the exact frame.
    script.At(lifted + Frames::DefeatDelay - Frames::Slack);
    builder.Dump(level.number, "before the " + step, [](const StateDumpView& dump, Expect& expect) {
        expect.True(!dump.Shows(Paths::GameOverScreen), "the defeat screen shows before its delay");
    });
    script.At(lifted + Frames::DefeatDelay + Frames::Slack);
    const std::string loseText = content.English("battle_lose_screen_text_" + level.skinId);
    builder.Dump(level.number, step, [loseText](const StateDumpView& dump, Expect& expect) {
        expect.True(dump.Shows(Paths::GameOverScreen), "the defeat screen is not shown");
        expect.Equal("defeat text", dump.Text(Paths::LoseText), loseText);
        expect.True(dump.Interactable(Paths::Retry), "the retry button takes no press");
        expect.True(dump.Interactable(Paths::Skip), "the skip button takes no press");
    });
}

} // namespace

std::vector<GridLine> LosingTry(const ShippedLevel& level, const GridLine& wrong)
{
    // Leaves room for the wrong line within the allowed count: with 3 lines, 2 come from the
    // solution and the third is wrong. A shorter solution gives what it has. The max keeps a line
    // count of 0 from becoming a huge unsigned number.
    const std::size_t before = std::min(level.solution.size(), static_cast<std::size_t>(std::max(level.lineCount - 1, 0)));
    std::vector<GridLine> lines(level.solution.begin(), level.solution.begin() + static_cast<std::ptrdiff_t>(before));
    lines.push_back(wrong);
    return lines;
}

RunPlan ScoutPlan(const ShippedContent& content, const ShippedLevel& level, const GridLine& wrong,
                  const std::filesystem::path& runDir)
{
    RunPlan plan;
    // Both numbers of the seed are one below the level to play: 4 and 4 for level 5.
    plan.seed = Progress{level.number - 1, level.number - 1};
    // The builder fills the plan as the calls below are made. The run directory also stands in as
    // the picture directory, since this plan takes no shots.
    PlanBuilder builder(plan, runDir, runDir);
    builder.Script().At(Frames::LobbyFirst + 2);
    const LevelPlay play{&level, PlayFromLobby(builder), *plan.seed};
    const int from = StartLevel(builder, content, play);
    builder.Script().At(from);
    const int lifted = DrawLines(builder, LosingTry(level, wrong));
    builder.Script().At(lifted + 2);
    // The check is empty on purpose: a candidate that does not lose is a valid answer here, and
    // ScoutLost reads it from the dump.
    builder.Dump(level.number, "outcome", [](const StateDumpView&, Expect&) {});
    builder.Mark("outcome");
    builder.Script().Wait(5).Quit();
    return plan;
}

bool ScoutLost(const StateDumpView& outcome, const ShippedLevel& level, const GridLine& wrong)
{
    // A dump that is invalid or holds no level counts as not lost, so the level is not read from
    // it.
    if (!outcome.Valid() || !outcome.Json().contains("level")) {
        return false;
    }
    const nlohmann::json& state = outcome.Level();
    // Losing is not enough: the kept lines must equal the drawn ones. A candidate that the game
    // cut short or dropped is refused, because the defeat run checks for exactly these lines.
    return state.value("result", "") == "lost" &&
           state.value("lines", nlohmann::json::array()) == LinesJson(LosingTry(level, wrong));
}

RunPlan DefeatPlan(const ShippedContent& content, const ShippedLevel& level, const GridLine& wrong,
                   const std::filesystem::path& runDir, const std::filesystem::path& shotDir)
{
    RunPlan plan;
    const Progress progress{level.number - 1, level.number - 1};
    plan.seed = progress;
    PlanBuilder builder(plan, runDir, shotDir);
    InputScriptWriter& script = builder.Script();

    ArriveInLobby(builder, content, Frames::LobbyFirst, progress, false);
    script.Wait(1);
    const LevelPlay first{&level, PlayFromLobby(builder), progress};
    VisitSettings(builder, level.number, StartLevel(builder, content, first), true);
    // Drawing starts from the script's own frame, because the settings visit comes after the frame
    // StartLevel returned.
    int lifted = Lose(builder, level, wrong, script.Frame() + 1, "wrong line drawn");
    ExpectDefeatScreen(builder, content, level, lifted, "defeat screen");
    script.At(lifted + Frames::DefeatDelay + Frames::Second);
    builder.Shot(Rank::Defeat, "defeat", "Defeat screen, " + level.id);

    // A retry reports the replay with the lines used, then plays the same level with the same progress.
    script.Wait(1).Press(Paths::Retry);
    builder.WillSend(ReplayReport(level, progress, level.lineCount));
    const LevelPlay retried{&level, script.Frame() + 1, progress};
    // StartLevel is evaluated first, as an argument, and the frame it returns is where the losing
    // lines begin. The level is played from the same progress as before, since a defeat completes
    // nothing.
    lifted = Lose(builder, level, wrong, StartLevel(builder, content, retried), "wrong line drawn after the retry");
    ExpectDefeatScreen(builder, content, level, lifted, "defeat screen after the retry");

    // The skip shows its advert, counts the level as completed and plays the next one.
    script.Wait(1).Press(Paths::Skip);
    // Kept before the script moves on, because the next level's start is timed from this press.
    const int skipped = script.Frame();
    // The report carries the progress from before the skip; the advanced progress applies from the
    // next level on.
    builder.WillSend(CompletionReport(level, progress, level.lineCount));
    builder.WillReportAdvert({kSkipPlacement, kSkipAdUnit, 1});
    builder.AfterVictoryOf(level.number, true);
    // Needs a level numbered one higher in the content, so this plan does not suit the last level.
    const LevelPlay next{&content.Level(level.number + 1), skipped + 1, AfterNext(progress), true, skipped, true};
    StartLevel(builder, content, next);
    script.Wait(Frames::Tail).Quit();
    return plan;
}

} // namespace E2E
