#pragma once

#include "robot/RunPlan.hpp"
#include "robot/ShippedContent.hpp"

#include <filesystem>

// The soak: every level played again and again in one game process.

namespace E2E {

/// A fresh installation plays every level `passes` times in one process: the first pass from the lobby's
/// play button through every next press; the second enters level 1 from the selector and replays each level
/// once before winning it; the third enters from the selector too and opens and closes the settings in each
/// level. Each pass ends in the lobby, which says every level is done; the game's memory is read there (the
/// plan's memory marks, one per pass). Adverts come where the advert rules bring them, and are closed.
RunPlan SoakPlan(const ShippedContent& content, int passes, const std::filesystem::path& runDir);

} // namespace E2E
