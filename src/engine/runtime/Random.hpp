#pragma once

#include <cmath>
#include <cstdint>
#include <random>

namespace Engine {

/// The engine's random numbers; seeded from the device unless a seed is given (--seed N).
class Random {
public:
    Random();
    explicit Random(std::uint32_t seed) { Seed(seed); }

    void Seed(std::uint32_t seed) { _engine.seed(seed); }
    /// A float in [0, 1].
    float Value();
    /// An int in [0, n); 0 when n <= 0.
    int Range(int n);
    /// An int in [minInclusive, maxExclusive); minInclusive when the range is empty.
    int Range(int minInclusive, int maxExclusive);
    /// A float in [min, max].
    float Range(float min, float max);

private:
    std::mt19937 _engine;
};

} // namespace Engine
