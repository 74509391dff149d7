/*
 * Draws every number from one generator whose state is the only thing kept between calls, so an
 * equal seed and equal calls repeat the results.
 */
#include "engine/runtime/Random.hpp"

namespace Engine {

Random::Random()
{
    std::random_device device;
    Seed(device());
}

float Random::Value()
{
    // The distribution excludes its upper bound; using the next float above 1 lets 1 itself come
    // up.
    return std::uniform_real_distribution<float>(0.0f, std::nextafter(1.0f, 2.0f))(_engine);
}

int Random::Range(int n) { return Range(0, n); }

int Random::Range(int minInclusive, int maxExclusive)
{
    if (maxExclusive <= minInclusive) {
        return minInclusive;
    }
    return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(_engine);
}

float Random::Range(float min, float max)
{
    if (max <= min) {
        return min;
    }
    return min + (max - min) * Value();
}

} // namespace Engine
