#pragma once

#include "robot/RunPlan.hpp"
#include "robot/ShippedContent.hpp"

#include <filesystem>
#include <vector>

// The second run: a level lost on purpose, retried, lost again and skipped from the defeat screen.

namespace E2E {

/// The lines of a try at losing: the solution but for its last line, then `wrong` as the level's last line.
std::vector<GridLine> LosingTry(const ShippedLevel& level, const GridLine& wrong);

/// A short run that draws the losing try and dumps the outcome (marked "outcome"), to learn whether the game
/// keeps the wrong line and the level is lost.
RunPlan ScoutPlan(const ShippedContent& content, const ShippedLevel& level, const GridLine& wrong,
                  const std::filesystem::path& runDir);
/// Whether the scout's outcome dump shows the level lost with every line of the try kept as drawn.
bool ScoutLost(const StateDumpView& outcome, const ShippedLevel& level, const GridLine& wrong);

/// From the lobby with the stored progress at the level: play it, lose it with the try, retry from the defeat
/// screen, lose again, skip from the defeat screen (the skip shows an advert, which is closed), and check that
/// the next level is played with the progress moved on.
RunPlan DefeatPlan(const ShippedContent& content, const ShippedLevel& level, const GridLine& wrong,
                   const std::filesystem::path& runDir, const std::filesystem::path& shotDir);

} // namespace E2E
