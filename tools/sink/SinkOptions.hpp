#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Sink {

struct SinkOptions {
    bool help = false;
    /// Unset: the build settings' LocalSinkPort. 0 picks a free port (printed at start).
    std::optional<int> port;
    /// Every request is appended to this file as one JSON line.
    std::optional<std::filesystem::path> out;
    /// Answer every Nth request with 500; 0 never.
    int failEvery = 0;
    /// Unset: the build settings file shipped with the source tree.
    std::optional<std::filesystem::path> settingsFile;
};

/// Reads the command line (without the program name). Unknown flags, missing or malformed values raise
/// std::invalid_argument with a message fit for the user.
SinkOptions ParseSinkOptions(const std::vector<std::string>& args);

std::string SinkUsage();

} // namespace Sink
