#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>
#include <string>
#include <vector>

/// The game's command-line flags.
struct GameOptions {
    bool help = false;
    bool version = false;
    bool headless = false;
    std::optional<int> frames;  ///< run this many frames at a fixed 1/60 s step, then exit 0
    std::optional<std::filesystem::path> screenshot;
    std::optional<std::filesystem::path> dataDir;
    std::optional<std::uint32_t> seed;
    std::optional<std::string> scene;
    std::optional<int> level;
    std::optional<std::vector<int>> safeArea;  ///< left, top, right, bottom insets in pixels
    std::optional<std::pair<int, int>> windowSize;  ///< width and height: the window's, or the headless surface's
    std::optional<std::filesystem::path> inputScript;  ///< input to play, one command a line (see InputScript)
    std::optional<std::filesystem::path> dumpState;    ///< where the state is written at the end of the run
};

/// Result of reading the command line: the options, or the message that explains what is wrong.
struct ParsedOptions {
    GameOptions options;
    std::string error;
    bool Ok() const { return error.empty(); }
};

ParsedOptions ParseCommandLine(const std::vector<std::string>& arguments);
std::string UsageText();
