/*
 * Maps animation progress to eased progress, and turns easing names into the enum values that
 * select a curve. The curves are pure functions with no shared state, so call order does not
 * matter. A new easing needs both a row in the name table and a case in the switch.
 */
#include "engine/runtime/Easing.hpp"

#include "engine/runtime/Math.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <cmath>

namespace Engine {

namespace {

// Sets how far the Back curves leave the 0 to 1 range: InBack dips to about -0.1 near t = 0.42,
// and OutBack mirrors that to about 1.1.
constexpr float kBack = 1.70158f;
constexpr float kBackInOut = kBack * 1.525f;

// Four parabolas that all touch 1 where they meet, because n equals d * d. Changing one constant
// alone would make the curve jump. For t = 0.5 the second arc applies: t becomes about -0.045,
// giving 0.0156 + 0.75 = 0.766.
float BounceOut(float t)
{
    constexpr float n = 7.5625f;
    constexpr float d = 2.75f;
    if (t < 1.0f / d) {
        return n * t * t;
    }
    if (t < 2.0f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

} // namespace

std::optional<Ease> EaseFromName(std::string_view name)
{
    static constexpr std::array<std::pair<std::string_view, Ease>, 17> names{{
        {"Linear", Ease::Linear},         {"InSine", Ease::InSine},     {"OutSine", Ease::OutSine},
        {"InOutSine", Ease::InOutSine},   {"InQuad", Ease::InQuad},     {"OutQuad", Ease::OutQuad},
        {"InOutQuad", Ease::InOutQuad},   {"InCubic", Ease::InCubic},   {"OutCubic", Ease::OutCubic},
        {"InOutCubic", Ease::InOutCubic}, {"InQuart", Ease::InQuart},   {"OutQuart", Ease::OutQuart},
        {"InOutQuart", Ease::InOutQuart}, {"InBack", Ease::InBack},     {"OutBack", Ease::OutBack},
        {"InOutBack", Ease::InOutBack},   {"OutBounce", Ease::OutBounce},
    }};
    // The match is exact and case-sensitive, so "outquad" finds nothing.
    for (const auto& [key, value] : names) {
        if (key == name) {
            return value;
        }
    }
    return std::nullopt;
}

float Evaluate(Ease ease, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    // Returns the ends exactly, free of the rounding that sin, cos and pow could add.
    if (t <= 0.0f || t >= 1.0f) {
        return t;
    }
    switch (ease) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1.0f - std::cos(t * Pi / 2.0f);
    case Ease::OutSine: return std::sin(t * Pi / 2.0f);
    case Ease::InOutSine: return -(std::cos(Pi * t) - 1.0f) / 2.0f;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1.0f - (1.0f - t) * (1.0f - t);
    // The InOut curves join two halves at 0.5: here 0.25 gives 0.125 and 0.75 gives 1 - 0.25 / 2 =
    // 0.875.
    case Ease::InOutQuad: return t < 0.5f ? 2.0f * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 2.0f) / 2.0f;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1.0f - std::pow(1.0f - t, 3.0f);
    case Ease::InOutCubic: return t < 0.5f ? 4.0f * t * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 3.0f) / 2.0f;
    case Ease::InQuart: return t * t * t * t;
    case Ease::OutQuart: return 1.0f - std::pow(1.0f - t, 4.0f);
    case Ease::InOutQuart: return t < 0.5f ? 8.0f * t * t * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 4.0f) / 2.0f;
    case Ease::InBack: return (kBack + 1.0f) * t * t * t - kBack * t * t;
    case Ease::OutBack: {
        float u = t - 1.0f;
        return 1.0f + (kBack + 1.0f) * u * u * u + kBack * u * u;
    }
    case Ease::InOutBack:
        return t < 0.5f
                   ? (std::pow(2.0f * t, 2.0f) * ((kBackInOut + 1.0f) * 2.0f * t - kBackInOut)) / 2.0f
                   : (std::pow(2.0f * t - 2.0f, 2.0f) * ((kBackInOut + 1.0f) * (t * 2.0f - 2.0f) + kBackInOut) + 2.0f) / 2.0f;
    case Ease::OutBounce: return BounceOut(t);
    }
    // Reached only by a value without a case above, which then behaves as linear.
    return t;
}

} // namespace Engine
