#pragma once

#include "robot/RunPlan.hpp"
#include "robot/ShippedContent.hpp"

#include <filesystem>

// The soak: every level played again and again in one game process.

namespace E2E {

/// A fresh installation plays every level `passes` times in one process, every pass alike: each level won
/// and its next pressed, the odd ones replayed once before, the settings opened and closed in the even ones.
/// The first pass starts from the lobby's play button (after a look at the selector), the later ones from
/// level 1 of the selector. Each pass ends in the lobby, which says every level is done; the game's memory
/// is read there (the plan's memory marks, one per pass). Adverts come where the advert rules bring them,
/// and are closed.
RunPlan SoakPlan(const ShippedContent& content, int passes, const std::filesystem::path& runDir);

} // namespace E2E
