#pragma once

#include "robot/LobbySteps.hpp"
#include "robot/RunPlan.hpp"
#include "robot/ShippedContent.hpp"

#include <filesystem>
#include <optional>
#include <set>
#include <vector>

// The tour through the game's levels, in legs that run in parallel, and the replay after the game's end.

namespace E2E {

/// A part of the tour: one process that starts in the lobby with the stored progress at `first`, presses
/// play and wins level after level up to `last` (1-based, inclusive), pressing next each time.
struct TourLeg {
    int first = 1;
    int last = 1;
    std::set<int> advertsAfter;  ///< levels whose next press brings an advert card (learnt from earlier runs)
    int attempt = 1;
    bool lobbyPicture = false;
    std::optional<SelectorPicture> selectorPicture;
};

/// Splits levels first..last into `legs` legs, each chapter into legs of its own when there are legs enough,
/// so that the legs of a chapter start in its lobby; the pictures go to the legs that show them first.
std::vector<TourLeg> SplitTour(const ShippedContent& content, int first, int last, int legs);

/// The leg's run. A leg that ends with the game's last level goes on in the lobby: the game's end, the
/// selector with every level reached (marked "end selector"), and the play button playing the last level again.
RunPlan TourLegPlan(const ShippedContent& content, const TourLeg& leg, const std::filesystem::path& runDir,
                    const std::filesystem::path& shotDir);

/// An older level of the selector dump (a passed one whose button is in view), preferring levels that are
/// no tutorial; 0 when none is in view.
int ChooseOlderLevel(const ShippedContent& content, const StateDumpView& selector);

/// After the game's end, on the data dir the tour left: the selector plays the older level `chosen`, which
/// must move only LevelIdxToPlay; winning it moves LevelIdxToPlay on, never CurLevelIdx.
RunPlan ReplayPlan(const ShippedContent& content, int chosen, const std::filesystem::path& runDir,
                   const std::filesystem::path& shotDir);

} // namespace E2E
