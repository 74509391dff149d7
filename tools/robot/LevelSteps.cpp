/*
 * Writes the steps of playing a level into a run plan: commands for the script and, beside them,
 * checks to be run on the dumps once the game has ended. StartLevel checks the fresh level and
 * gets past an advert and a tutorial, FinishLevel draws the solution and leaves the victory
 * screen, and WinLevel joins the two. All of them move the one frame of the shared script, which
 * cannot go back, so they must be called in the order of play.
 */
#include "robot/LevelSteps.hpp"

#include "robot/Frames.hpp"
#include "robot/ObjectPaths.hpp"
#include "robot/PictureRanks.hpp"

#include <algorithm>

namespace E2E {

namespace {

bool AnyPairHasPath(const nlohmann::json& level)
{
    // value() returns a copy, which the const reference keeps alive. A level without pairs gives
    // an empty array and so false.
    const nlohmann::json& pairs = level.value("pairs", nlohmann::json::array());
    return std::any_of(pairs.begin(), pairs.end(),
                       [](const nlohmann::json& pair) { return pair.value("hasPath", false); });
}

/// The percent label once the bar has moved after winning the furthest level: from (g + 1) / n to
/// (g + 2) / n of the chapter's n levels, shown as the whole percent below it.
std::string ChapterPercentAfterWinning(const ShippedLevel& level)
{
    // Winning the first of 8 levels (position 0) gives 2 * 100 / 8, "25%". For the last one,
    // position 7, the 9 is cut to 8, so the label stops at "100%".
    const int reached = std::min(level.positionInChapter + 2, level.chapterSize);
    return std::to_string(reached * 100 / level.chapterSize) + "%";
}

void ExpectNoAdvert(const StateDumpView& dump, Expect& expect)
{
    expect.True(dump.PathsStartingWith(Paths::Advert).empty(), "the advert card is still shown");
}

/// Presses through the four steps of the intro tutorial from `first` (a step faded in); returns the frame
/// from which the board takes lines.
int PassIntroTutorial(PlanBuilder& builder, const ShippedLevel& level, int first, bool pictures)
{
    InputScriptWriter& script = builder.Script();
    script.At(first);
    for (int step = 1; step <= Frames::IntroSteps; ++step) {
        const std::string name = "intro tutorial step " + std::to_string(step);
        builder.Dump(level.number, name, [](const StateDumpView& dump, Expect& expect) {
            expect.True(dump.Interactable(Paths::IntroTutorialNext), "the tutorial's next button takes no press");
        });
        if (pictures) {
            builder.Shot(Rank::IntroTutorial + step, name, "Intro tutorial, step " + std::to_string(step));
        }
        script.Wait(1).Press(Paths::IntroTutorialNext);
        if (step < Frames::IntroSteps) {
            // The old step fades out and the next fades in, 60 frames each, and 15 more pass
            // before the next press: 135 frames in all. An earlier press would be lost and every
            // later step would be off.
            script.Wait(2 * Frames::Fade + Frames::AfterFadeIn);
        }
    }
    script.Wait(2 * Frames::Fade + 10);
    builder.Dump(level.number, "intro tutorial over", [](const StateDumpView& dump, Expect& expect) {
        expect.True(!dump.Shows(Paths::IntroTutorialNext), "the tutorial still shows its next button");
        expect.Equal("level result", dump.Level().value("result", ""), "playing");
    });
    if (pictures) {
        // The steps took the offsets 1 to 4, so this picture takes 5 and keeps its own rank.
        builder.Shot(Rank::IntroTutorial + Frames::IntroSteps + 1, "intro tutorial over",
                     "Intro tutorial over: the board takes lines");
    }
    return script.Frame() + 1;
}

int PassBushTutorial(PlanBuilder& builder, const ShippedLevel& level, int first, bool pictures)
{
    InputScriptWriter& script = builder.Script();
    script.At(first);
    builder.Dump(level.number, "bush tutorial", [](const StateDumpView& dump, Expect& expect) {
        expect.True(dump.Interactable(Paths::BushTutorialNext), "the bush tutorial's next button takes no press");
        // Its speech bubble is found by name wherever the template puts it: on a phone with insets it must
        // still clear the HUD's top bar, which the bar's safe area moves down.
        std::optional<std::array<double, 4>> bubble;
        for (const std::string& path : dump.PathsStartingWith(Paths::BushTutorial)) {
            if (path.ends_with("/BushText")) {
                bubble = dump.Rect(path);
            }
        }
        const auto bar = dump.Rect(Paths::HudTopBar);
        expect.True(bubble.has_value(), "the bush tutorial shows no text");
        if (bubble && bar) {
            // The text's top edge may lie at most one unit above the bar's bottom edge, which is
            // its top plus its height. For a bar at 0 with height 50 the text may start at 49 or
            // lower on the screen.
            expect.True((*bubble)[1] + 1 >= (*bar)[1] + (*bar)[3], "the bush tutorial's text covers the HUD's top bar");
        }
    });
    if (pictures) {
        builder.Shot(Rank::BushTutorial + 1, "bush tutorial", "Bush tutorial");
    }
    script.Wait(1).Press(Paths::BushTutorialNext);
    // Only a fade-out is waited for, 60 frames and 5 to spare, as no further step fades in.
    script.Wait(Frames::Fade + 5);
    builder.Dump(level.number, "bush tutorial over", [](const StateDumpView& dump, Expect& expect) {
        expect.True(!dump.Shows(Paths::BushTutorialNext), "the bush tutorial is still shown");
    });
    if (pictures) {
        builder.Shot(Rank::BushTutorial + 2, "bush tutorial over", "Bush tutorial over: bushes on the board");
    }
    return script.Frame() + 1;
}

} // namespace

// Progress counts levels from 0 and the reports count from 1: cur 5 and toPlay 2 are sent as 6 and
// 3. No line has been drawn yet, hence the 0.
Progression StartReport(const ShippedLevel& level, Progress progress)
{
    return {"level_start", progress.cur + 1, level.id, 0, progress.toPlay + 1, level.difficulty};
}

Progression ReplayReport(const ShippedLevel& level, Progress progress, int linesUsed)
{
    return {"level_replay", progress.cur + 1, level.id, linesUsed, progress.toPlay + 1, level.difficulty};
}

// The furthest level moves only when it was the one played: cur 5 and toPlay 5 become 6 and 6,
// while cur 5 and toPlay 2 become 5 and 3.
Progress AfterNext(Progress progress)
{
    if (progress.cur == progress.toPlay) {
        ++progress.cur;
    }
    ++progress.toPlay;
    progress.unsaved = false;
    return progress;
}

// Mixes both sides of the win: the furthest level as it is afterwards, the played level as it was
// before. Winning at cur 5 and toPlay 5 sends 7 and 6; at cur 5 and toPlay 2 it sends 6 and 3.
Progression CompletionReport(const ShippedLevel& level, Progress before, int linesUsed)
{
    const Progress after = AfterNext(before);
    return {"level_complete", after.cur + 1, level.id, linesUsed, before.toPlay + 1, level.difficulty};
}

// Holds only when the furthest level is played and is also the last. Of 30 levels, cur 29 and
// toPlay 29 end the game, while cur 29 and toPlay 3 do not.
bool EndsTheGame(Progress progress, int levelCount)
{
    return progress.cur == progress.toPlay && progress.toPlay + 1 >= levelCount;
}

AdvertReport VictoryAdvertReport() { return {"Victory_Screen_Next_Button", "RewardedVideo", 1}; }

// Each line becomes [[x1, y1], [x2, y2]], the form compared with the dump's lines. The order of
// the ends counts, so the same line drawn from its other end is a difference.
nlohmann::json LinesJson(const std::vector<GridLine>& lines)
{
    nlohmann::json json = nlohmann::json::array();
    for (const GridLine& line : lines) {
        json.push_back({{line.x1, line.y1}, {line.x2, line.y2}});
    }
    return json;
}

// Returns the frame from which the board takes lines. The script must not yet be past play.start +
// 2, or At throws.
int StartLevel(PlanBuilder& builder, const ShippedContent& content, const LevelPlay& play)
{
    const ShippedLevel& level = *play.level;
    const Progress progress = play.progress;
    const std::string title = content.English("game_level_title") + " " + std::to_string(level.number);
    InputScriptWriter& script = builder.Script();

    builder.WillSend(StartReport(level, progress));
    script.At(play.start + 2);
    // The check runs long after this function has returned, so progress and title are copied. The
    // level is held by reference and has to outlive the plan.
    builder.Dump(level.number, "start", [&level, progress, title](const StateDumpView& dump, Expect& expect) {
        expect.Equal("scene", dump.Scene(), "GameLevel");
        if (!dump.Json().contains("level")) {
            expect.True(false, "the dump has no level section");
            return;
        }
        const nlohmann::json& state = dump.Level();
        expect.Equal("level id", state.value("id", ""), level.id);
        // The fallback of -1 is no valid index or count, so a missing number shows up as a
        // difference and does not throw.
        expect.Equal("level index", state.value("index", -1), level.number - 1);
        expect.Equal("level result", state.value("result", ""), "playing");
        expect.Equal("lines used", state.value("linesUsed", -1), 0);
        expect.Equal("lines left", state.value("linesLeft", -1), level.lineCount);
        expect.Equal("level label", dump.Text(Paths::LevelNumber), title);
        ExpectStoredProgress(dump, progress, expect);
    });

    int free = script.Frame() + 3;
    // The advert goes before any tutorial. Closing it moves the script on, so `free` is taken
    // anew, and a tutorial begins at the later of `free` and the end of its own fade-in.
    if (play.advertPlanned) {
        CloseAdvert(builder, level.number, play.advertShownAt, play.pictures);
        free = script.Frame() + 1;
    }

    if (level.id == content.introTutorialId) {
        // The first step starts to fade in one frame into the level.
        return PassIntroTutorial(builder, level, std::max(free, play.start + 1 + Frames::Fade + Frames::AfterFadeIn),
                                 play.pictures);
    }
    // For a level that starts at frame 100 the tutorial is ready at 100 + 1 + 60 + 10 = 171,
    // unless an advert kept the script busy for longer.
    if (level.id == content.bushTutorialId) {
        return PassBushTutorial(builder, level, std::max(free, play.start + 1 + Frames::Fade + 10), play.pictures);
    }
    return free;
}

void CloseAdvert(PlanBuilder& builder, int level, int shownAt, bool pictures)
{
    InputScriptWriter& script = builder.Script();
    if (pictures) {
        script.At(std::max(script.Frame(), shownAt + Frames::Second));
        builder.Shot(Rank::Advert + 1, "advert counting down", "Advert card, counting down");
    }
    // A card shown at frame 200 is checked at 200 + 180 + 3 = 383 and closed after that. If the
    // script is already there or later, it goes on from its own next frame, since it cannot go
    // back.
    script.At(std::max(script.Frame() + 1, shownAt + Frames::AdvertCountdown + Frames::Slack));
    builder.Dump(level, "advert closable", [](const StateDumpView& dump, Expect& expect) {
        expect.True(dump.Shows(Paths::AdvertClose), "the advert card offers no close control after its countdown");
    });
    if (pictures) {
        builder.Shot(Rank::Advert + 2, "advert closable", "Advert card, closable");
    }
    script.Wait(1).Press(Paths::AdvertClose);
    script.Wait(2);
    builder.Dump(level, "advert closed", ExpectNoAdvert);
}

// Opens and closes the settings in the middle of a level. Each press is followed by 30 frames for
// the screen to tween, because a dump taken sooner could catch it halfway.
void VisitSettings(PlanBuilder& builder, int level, int from, bool picture)
{
    InputScriptWriter& script = builder.Script();
    script.At(std::max(from, script.Frame())).Press(Paths::HudSettings);
    script.Wait(Frames::Overlay);
    builder.Dump(level, "settings shown", [](const StateDumpView& dump, Expect& expect) {
        expect.True(dump.Interactable(Paths::SettingsClose), "the settings screen offers no close button");
    });
    if (picture) {
        builder.Shot(Rank::Settings, "settings", "Settings screen");
    }
    script.Wait(1).Press(Paths::SettingsClose);
    script.Wait(Frames::Overlay);
    builder.Dump(level, "settings closed", [](const StateDumpView& dump, Expect& expect) {
        expect.True(dump.PathsStartingWith(Paths::Settings).empty(), "the settings screen is still shown");
    });
}

// Returns the frame in which the last line is lifted, but leaves the script at that line's start,
// so the caller must move on itself. With 10 moves the lines begin 19 frames apart: 14 to the lift
// and 5 of rest. An empty list returns the current frame.
int DrawLines(PlanBuilder& builder, const std::vector<GridLine>& lines)
{
    InputScriptWriter& script = builder.Script();
    int lifted = script.Frame();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        lifted = script.Line(lines[i], Frames::LineMoves);
        if (i + 1 < lines.size()) {
            script.At(lifted + 5);
        }
    }
    return lifted;
}

int WinLevel(PlanBuilder& builder, const ShippedContent& content, const LevelPlay& play)
{
    // StartLevel is an argument, so its steps are in the plan before FinishLevel adds any; its
    // result is the first frame for drawing.
    return FinishLevel(builder, content, play, StartLevel(builder, content, play));
}

int FinishLevel(PlanBuilder& builder, const ShippedContent& content, const LevelPlay& play, int from)
{
    const ShippedLevel& level = *play.level;
    const Progress progress = play.progress;
    InputScriptWriter& script = builder.Script();
    script.At(std::max(from, script.Frame()));

    const int lifted = DrawLines(builder, level.solution);
    // The game judges a line at its lift, so the dump waits until two frames after the last one.
    script.At(lifted + 2);
    const nlohmann::json solution = LinesJson(level.solution);
    builder.Dump(level.number, "solution drawn", [&level, solution](const StateDumpView& dump, Expect& expect) {
        const nlohmann::json& state = dump.Level();
        const nlohmann::json kept = state.value("lines", nlohmann::json::array());
        if (kept != solution && state.value("result", "") == "won") {
            // Still won: worth a finding, but the run goes on.
            expect.Note("the solution's lines were kept as " + kept.dump() + ", not as drawn: " + solution.dump());
        } else {
            expect.Equal("kept lines", kept, solution);
        }
        // Checked even when differing lines gave only a note, so a win with another number of
        // lines still fails the step.
        expect.Equal("lines used", state.value("linesUsed", -1), static_cast<int>(level.solution.size()));
        expect.Equal("level result", state.value("result", ""), "won");
        expect.True(!AnyPairHasPath(state), "a zombie still has a path to a human");
    });

    // The percent label is read once the bar has stopped: 120 frames of delay, 60 of animation and
    // 3 of slack, 183 after the lift.
    script.At(lifted + Frames::VictoryDelay + Frames::BarAnimation + Frames::Slack);
    const std::string winText = content.English("battle_win_screen_text_" + level.skinId);
    const bool furthest = progress.cur == progress.toPlay;
    const std::string percent = ChapterPercentAfterWinning(level);
    builder.Dump(level.number, "victory screen",
                 [progress, winText, furthest, percent](const StateDumpView& dump, Expect& expect) {
                     expect.True(dump.Shows(Paths::WinScreen), "the victory screen is not shown");
                     expect.Equal("victory text", dump.Text(Paths::WinText), winText);
                     // On a replay of an earlier level the label is not predicted and stays
                     // unchecked.
                     if (furthest) {
                         expect.Equal("chapter progress", dump.Text(Paths::WinPercent), percent);
                     }
                     expect.True(dump.Interactable(Paths::WinNext), "the next button takes no press");
                     // Compares with the progress from before the win, not with AfterNext, as the
                     // next button has not been pressed yet.
                     ExpectStoredProgress(dump, progress, expect);
                 });
    // One victory picture for each chapter, taken at its first level.
    if (play.pictures && level.positionInChapter == 0) {
        builder.Shot(Rank::Victory + level.chapterIndex, "victory " + level.chapterId,
                     "Victory screen, level " + std::to_string(level.number) + " (" + level.id + ")");
    }
    script.Wait(1).Press(Paths::WinNext);
    // The frame of the press, from which the caller can time what follows.
    return script.Frame();
}

} // namespace E2E
