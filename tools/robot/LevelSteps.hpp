#pragma once

#include "robot/RunPlan.hpp"
#include "robot/ShippedContent.hpp"

#include <vector>

// The script of playing one level through the real input path, with the checks of each of its steps.

namespace E2E {

Progression StartReport(const ShippedLevel& level, Progress progress);
Progression ReplayReport(const ShippedLevel& level, Progress progress, int linesUsed);
/// The progress once next was pressed after winning (or skipping) a level that is not the game's last.
Progress AfterNext(Progress progress);
Progression CompletionReport(const ShippedLevel& level, Progress before, int linesUsed);
/// Whether next after this level goes back to the lobby: the furthest level is the last of the game.
bool EndsTheGame(Progress progress, int levelCount);

/// What the statistics report of the advert that a victory's next press may show.
AdvertReport VictoryAdvertReport();

/// The kept lines of a level dump's form: [[x1, y1], [x2, y2]] each.
nlohmann::json LinesJson(const std::vector<GridLine>& lines);

struct LevelPlay {
    const ShippedLevel* level = nullptr;
    int start = 0;                 ///< the level scene's first frame
    Progress progress;             ///< as the level starts
    bool advertPlanned = false;    ///< the card of the next press at `advertShownAt` covers the start
    int advertShownAt = 0;
    bool pictures = false;         ///< take the tutorial and victory pictures
};

/// Checks the level's first frames (its start is reported to the statistics) and closes a planned advert
/// card; returns the frame from which the board takes lines, after any tutorial.
int StartLevel(PlanBuilder& builder, const ShippedContent& content, const LevelPlay& play);
/// Waits out the countdown of the advert card shown at `shownAt` and closes it, with pictures of it when
/// asked; the steps count as the level's.
void CloseAdvert(PlanBuilder& builder, int level, int shownAt, bool pictures);
/// Opens the settings screen from the level's HUD at `from` (or later), checks it and closes it again, with a
/// picture of it when asked.
void VisitSettings(PlanBuilder& builder, int level, int from, bool picture);
/// Draws the lines from the current frame, one after another; returns the frame in which the last lifts.
int DrawLines(PlanBuilder& builder, const std::vector<GridLine>& lines);
/// From the frame `from` on, draws the level's solution, checks the victory screen and presses next;
/// returns the frame of the press.
int FinishLevel(PlanBuilder& builder, const ShippedContent& content, const LevelPlay& play, int from);
/// StartLevel, then FinishLevel.
int WinLevel(PlanBuilder& builder, const ShippedContent& content, const LevelPlay& play);

} // namespace E2E
