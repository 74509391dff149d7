/*
 * These tests generate the game's sounds in memory and measure them: loudness, range,
 * repeatability and the seam of looping sounds. A last test encodes four samples as WAV and reads
 * header fields and sample values back by byte offset.
 */
#include "Synth.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

namespace {

// Root mean square over the half-open range [from, to), a measure of loudness that ignores sign:
// samples 1 and -1 give sqrt(2 / 2) = 1. An empty range gives 0 instead of dividing by zero.
float Rms(const Synth::Samples& samples, std::size_t from, std::size_t to)
{
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) {
        sum += samples[i] * samples[i];
    }
    return to > from ? static_cast<float>(std::sqrt(sum / static_cast<double>(to - from))) : 0.0f;
}

TEST(Synth, EverySoundIsAudibleWithinRangeAndNamedOnce)
{
    std::set<std::string> names;
    for (const auto& sound : Synth::GameSounds()) {
        EXPECT_TRUE(names.insert(sound.name).second) << sound.name;
        ASSERT_GT(sound.samples.size(), 1000u) << sound.name;
        EXPECT_GT(Rms(sound.samples, 0, sound.samples.size()), 0.03f) << sound.name << " is (nearly) silent";
        for (float s : sound.samples) {
            ASSERT_LE(std::abs(s), 1.0f) << sound.name;
        }
    }
    // Adding or removing a sound means changing this count.
    EXPECT_EQ(names.size(), 13u);
}

TEST(Synth, GenerationIsDeterministic)
{
    auto first = Synth::GameSounds();
    auto second = Synth::GameSounds();
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        // The samples are compared exactly, so any unseeded randomness would show.
        EXPECT_EQ(first[i].samples, second[i].samples) << first[i].name;
    }
}

TEST(Synth, LoopsJoinWithoutAJump)
{
    for (const auto& sound : Synth::GameSounds()) {
        if (!sound.loops) {
            continue;
        }
        const auto& s = sound.samples;
        // When a loop repeats, its last sample is followed directly by its first.
        EXPECT_LT(std::abs(s.back() - s.front()), 0.2f) << sound.name;
        // No second-long gap of silence inside a loop.
        const std::size_t window = Synth::kSampleRate / 2;
        for (std::size_t at = 0; at + window <= s.size(); at += window) {
            EXPECT_GT(Rms(s, at, at + window), 0.01f) << sound.name << " at sample " << at;
        }
    }
}

TEST(Synth, WavHeaderDescribesSixteenBitMonoPcm)
{
    Synth::Samples samples = {0.0f, 1.0f, -1.0f, 0.5f};
    auto bytes = Synth::EncodeWav(samples);
    // The header takes 44 bytes and the four samples two bytes each.
    ASSERT_EQ(bytes.size(), 44u + 8u);
    EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
    EXPECT_EQ(std::memcmp(bytes.data() + 8, "WAVEfmt ", 8), 0);
    // WAV stores numbers with the low byte first.
    auto u16 = [&](std::size_t at) { return static_cast<int>(bytes[at] | (bytes[at + 1] << 8)); };
    EXPECT_EQ(u16(20), 1);   // PCM
    EXPECT_EQ(u16(22), 1);   // mono
    EXPECT_EQ(u16(34), 16);  // bits
    // Sample data starts at 44, so 46 is the second sample and 48 the third. The cast restores the
    // sign that the unsigned reading loses.
    EXPECT_EQ(static_cast<std::int16_t>(u16(46)), 32767);
    EXPECT_EQ(static_cast<std::int16_t>(u16(48)), -32767);
}

} // namespace
