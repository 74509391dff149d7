#pragma once

#include "robot/ChildProcess.hpp"
#include "robot/Findings.hpp"
#include "robot/MemoryProbe.hpp"
#include "robot/RunPlan.hpp"
#include "robot/ShippedContent.hpp"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace E2E {

/// How the robot starts the game.
struct GameSettings {
    std::filesystem::path program;
    std::optional<std::filesystem::path> assets;  ///< FENCELINE_ASSETS_DIR for the game, when not its own
    std::string sinkUrl;                          ///< the statistics sink, "http://127.0.0.1:PORT"
    std::chrono::seconds timeout{240};
    std::vector<std::string> screen;              ///< --window-size and --safe-area for the game, when given
};

/// One process of the game: a scripted run on a data dir, its console and dumps kept in its folder.
struct GameRunResult {
    ProcessEnd end;
    std::string console;
    std::string user;  ///< the installation's AppId, which the statistics send as "uid"
    std::chrono::milliseconds took{0};
    /// One reading for each of the plan's memory marks that the game wrote, in their order.
    std::vector<MemoryReading> memory;
};

/// Writes the plan's script (and its seed progress into the data dir) and runs the game headless on it.
GameRunResult RunGame(const GameSettings& settings, const RunPlan& plan, const std::filesystem::path& runDir,
                      const std::filesystem::path& dataDir);

/// How a run went against its plan.
struct Verdict {
    bool passed = false;
    std::size_t held = 0;                   ///< checkpoints that held, from the first
    std::optional<Finding> failure;         ///< the first step that did not hold
    int failedLevel = 0;                    ///< its level, 0 for a step outside a level
    bool failedAtStart = false;             ///< the failed step is the level's start
    int surpriseAfter = 0;                  ///< an advert card no plan had showed after this level's next
    std::vector<Progression> sends;         ///< what the steps that held say the game sent
    std::vector<AdvertReport> adverts;
    std::vector<std::string> consoleErrors; ///< error lines of a run that held
    std::vector<Finding> notes;             ///< differences of steps that held all the same
    int heldUntil = 0;                      ///< the frame of the last step that held
};

/// Checks the run's dumps in script order up to the first that differs; `where` names the run in findings
/// about steps outside a level.
Verdict Judge(const ShippedContent& content, const RunPlan& plan, const GameRunResult& result,
              const std::filesystem::path& runDir, const std::string& where);

/// "level 6 (meadow_06)"
std::string LevelName(const ShippedContent& content, int number);

} // namespace E2E
