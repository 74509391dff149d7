#pragma once

#include "robot/RunPlan.hpp"
#include "robot/ShippedContent.hpp"

#include <optional>
#include <string>

// The script of the lobby and its level selector, with the checks of each step.

namespace E2E {

/// The selector's button of the 1-based level `number`: rows of four run on across chapters, each chapter
/// starting a row of its own.
std::string SelectorButtonPath(const ShippedContent& content, int number);

/// Whether a rectangle (x, y, width, height) lies inside the selector's viewport, so that a press reaches it.
bool InView(const std::array<double, 4>& viewport, const std::array<double, 4>& rect);

/// Checks the lobby one frame after its first frame `arrival`, as it shows `progress`.
void ArriveInLobby(PlanBuilder& builder, const ShippedContent& content, int arrival, Progress progress,
                   bool everyLevelDone);

struct SelectorPicture {
    int rank = 0;
    std::string key;
    std::string caption;
};

/// Opens the selector from the current frame and checks every level's button against `progress`; presses
/// the locked level `lockedNumber` (1-based) to see that it does not react; closes it again.
void VisitSelector(PlanBuilder& builder, const ShippedContent& content, Progress progress,
                   std::optional<int> lockedNumber, const std::optional<SelectorPicture>& picture);

/// Presses the lobby's play button at the current frame; returns the level scene's first frame.
int PlayFromLobby(PlanBuilder& builder);

} // namespace E2E
