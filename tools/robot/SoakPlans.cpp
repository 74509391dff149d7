#include "robot/SoakPlans.hpp"

#include "robot/Frames.hpp"
#include "robot/LevelSteps.hpp"
#include "robot/LobbySteps.hpp"
#include "robot/ObjectPaths.hpp"

#include <algorithm>

namespace E2E {

namespace {

/// The advert rules as a run of fixed frames meets them: a replay or every second next press shows an
/// advert once the cool-down since the last one (or since start-up) is over.
class AdvertClock {
public:
    bool Next(int pressFrame) { return ++_victories % 2 == 0 && Other(pressFrame); }
    bool Other(int pressFrame)
    {
        if (pressFrame < _possibleFrom) {
            return false;
        }
        _possibleFrom = pressFrame + kCoolDown;
        return true;
    }

private:
    static constexpr int kCoolDown = 60 * Frames::Second;
    int _victories = 0;
    int _possibleFrom = kCoolDown;
};

struct SoakState {
    PlanBuilder& builder;
    const ShippedContent& content;
    AdvertClock adverts;
    Progress progress;
};

/// Opens the selector in the lobby, flicks its list to the top and presses level 1; returns the level
/// scene's first frame.
int EnterFromSelector(SoakState& soak)
{
    InputScriptWriter& script = soak.builder.Script();
    script.Wait(1).Press(Paths::LobbyLevels);
    script.Wait(Frames::SelectorSettled);
    // Flicks towards the top, down most of the list in the headless window's 540 x 960 pixels: the list
    // glides on and stops at its end, however far it had to go.
    for (int flick = 0; flick < 3; ++flick) {
        script.Drag(270, 300, 270, 850, 4);
        script.Wait(20);
    }
    script.Wait(2 * Frames::Second);
    const std::string first = SelectorButtonPath(soak.content, 1);
    soak.builder.Dump(0, "selector at its top", [first](const StateDumpView& dump, Expect& expect) {
        const auto viewport = dump.Rect(Paths::SelectorScroll);
        const auto rect = dump.Rect(first);
        expect.True(viewport && rect && InView(*viewport, *rect), "level 1's button is not scrolled into view");
        expect.True(dump.Interactable(first), "level 1's button takes no press");
    });
    script.Wait(1).Press(first);
    soak.progress.toPlay = 0;
    return script.Frame() + 1;
}

/// Plays every level once from the level scene's first frame `start`, each pass alike, so that the first
/// pass has shown every screen the later ones show: the odd levels replayed once (but for the tutorials,
/// whose replay would show the tutorial again), the settings opened and closed in the even ones; and checks
/// the lobby the last next press leads to; returns that lobby's first frame.
int PlayPass(SoakState& soak, int start)
{
    PlanBuilder& builder = soak.builder;
    InputScriptWriter& script = builder.Script();
    const int count = soak.content.LevelCount();
    bool advert = false;
    int advertAt = 0;
    for (int number = 1; number <= count; ++number) {
        const ShippedLevel& level = soak.content.Level(number);
        LevelPlay play{&level, start, soak.progress, advert, advertAt, false};
        builder.AfterVictoryOf(number, advert);
        int from = StartLevel(builder, soak.content, play);
        if (number % 2 == 1 && !ShippedContent::IsTutorial(level)) {
            script.At(from).Press(Paths::HudReplay);
            builder.WillSend(ReplayReport(level, soak.progress, 0));
            const bool replayAdvert = soak.adverts.Other(script.Frame());
            if (replayAdvert) {
                builder.WillReportAdvert({"Game_Screen_Repeat_Button", "RewardedVideo", 1});
            }
            builder.AfterVictoryOf(number, replayAdvert);
            play = LevelPlay{&level, script.Frame() + 1, soak.progress, replayAdvert, script.Frame(), false};
            from = StartLevel(builder, soak.content, play);
        }
        if (number % 2 == 0) {
            VisitSettings(builder, number, from, false);
            from = script.Frame() + 1;
        }
        const int next = FinishLevel(builder, soak.content, play, from);
        advert = soak.adverts.Next(next);
        advertAt = next;
        if (advert) {
            builder.WillReportAdvert(VictoryAdvertReport());
        }
        builder.AfterVictoryOf(number, advert);
        if (EndsTheGame(soak.progress, count)) {
            ArriveInLobby(builder, soak.content, next + 1, soak.progress, true);
            if (advert) {
                CloseAdvert(builder, 0, next, false);
            }
            return next + 1;
        }
        builder.WillSend(CompletionReport(level, soak.progress, static_cast<int>(level.solution.size())));
        soak.progress = AfterNext(soak.progress);
        start = next + 1;
    }
    return script.Frame();
}

} // namespace

RunPlan SoakPlan(const ShippedContent& content, int passes, const std::filesystem::path& runDir)
{
    RunPlan plan;
    PlanBuilder builder(plan, runDir, runDir);
    InputScriptWriter& script = builder.Script();
    SoakState soak{builder, content, {}, Progress{0, 0, true}};

    ArriveInLobby(builder, content, Frames::LobbyFirst, soak.progress, false);
    script.Wait(1);
    // The first pass opens the selector too, before the play button starts it.
    VisitSelector(builder, content, soak.progress, std::nullopt, std::nullopt);
    script.Wait(1);
    int start = PlayFromLobby(builder);
    for (int pass = 1; pass <= passes; ++pass) {
        PlayPass(soak, start);
        // Idle in the lobby around the reading, so that it shows the lobby and not a scene being loaded.
        script.Wait(Frames::Second);
        builder.Dump(0, "memory after pass " + std::to_string(pass), [](const StateDumpView& dump, Expect& expect) {
            expect.Equal("scene", dump.Scene(), "LobbyScene");
        });
        plan.memoryMarks.push_back(plan.checkpoints.back().dump);
        script.Wait(Frames::Second);
        if (pass < passes) {
            start = EnterFromSelector(soak);
        }
    }
    script.Wait(Frames::Tail).Quit();
    return plan;
}

} // namespace E2E
