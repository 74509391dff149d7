#pragma once

#include "app/CommandLine.hpp"

#include <filesystem>

/// Where the game keeps its preferences when --data-dir is not given: $XDG_DATA_HOME/fenceline, or
/// ~/.local/share/fenceline.
std::filesystem::path DefaultDataDir();

/// Runs the game with parsed options until it quits; returns the process exit code.
int RunGame(const GameOptions& options);
