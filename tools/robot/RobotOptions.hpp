#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace E2E {

struct RobotOptions {
    std::filesystem::path out;      ///< runs, dumps, pictures, the contact sheet and the report go here
    std::filesystem::path game;     ///< the fenceline program
    std::filesystem::path sink;     ///< the fenceline-sink program
    std::filesystem::path assets;   ///< the assets the robot reads the levels from
    bool assetsGiven = false;       ///< then the game reads them too (FENCELINE_ASSETS_DIR)
    int jobs = 6;                   ///< game processes at once
    int legs = 6;                   ///< the tour's parts, each played by a process of its own
    int firstLevel = 1;             ///< the tour's levels, 1-based and inclusive; 0: to the last level
    int lastLevel = 0;
    bool defeatRun = true;          ///< the second run: a level lost, retried and skipped
    bool sheet = true;              ///< the contact sheet of the pictures
    std::filesystem::path sheetFile;///< where it goes; empty: contact-sheet.png in `out`
    std::chrono::seconds timeout{240};
    std::string windowSize;         ///< W,H for the game's --window-size; empty: its default
    std::string safeArea;           ///< L,T,R,B for the game's --safe-area; empty: none
    int soakPasses = 0;             ///< > 0: the soak, every level this many times in one process, instead
    double peakLimitMb = 150;       ///< the soak's most resident memory; 0: not held against a limit
    double growthLimitPercent = 5;  ///< from the first pass's end to the last's
    bool help = false;
};

/// The options of the command line (without the program name); throws std::invalid_argument with a message
/// for the user when they are wrong.
RobotOptions ParseRobotOptions(const std::vector<std::string>& arguments, RobotOptions defaults);

std::string RobotUsage();

} // namespace E2E
