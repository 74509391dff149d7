#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Synth {

constexpr int kSampleRate = 22050;

/// Mono samples in [-1, 1] at kSampleRate.
using Samples = std::vector<float>;

/// One generated sound: a file name (without extension) and its samples.
struct Sound {
    std::string name;
    Samples samples;
    bool loops = false;  ///< made to repeat seamlessly
};

/// Every sound and music track of the game, generated deterministically (the same bytes on every run).
std::vector<Sound> GameSounds();

/// 16-bit PCM mono WAV bytes of the samples (clipped to [-1, 1]).
std::vector<std::uint8_t> EncodeWav(const Samples& samples);

/// Writes every sound as <dir>/<name>.wav; returns false (and says why on stderr) on a write failure.
bool WriteAll(const std::filesystem::path& dir);

} // namespace Synth
