#pragma once

#include "app/CommandLine.hpp"

#include <filesystem>

/// The sound device's sample rate. The game's clips are synthesised at this rate, so the mixer takes them as
/// they are; a device at another rate makes it resample every clip, the two music tracks included, while the
/// game starts (about 100 ms before the first frame).
constexpr int kSoundDeviceFrequency = 22050;
/// Sample frames mixed per device callback: 23 ms at that rate, as long as 1024 frames at 44.1 kHz.
constexpr int kSoundDeviceChunkSize = 512;

/// Where the game keeps its preferences when --data-dir is not given: $XDG_DATA_HOME/fenceline, or
/// ~/.local/share/fenceline.
std::filesystem::path DefaultDataDir();

/// Runs the game with parsed options until it quits; returns the process exit code.
int RunGame(const GameOptions& options);
