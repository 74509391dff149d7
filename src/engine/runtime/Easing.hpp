#pragma once

#include <optional>
#include <string_view>

namespace Engine {

enum class Ease {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InBack, OutBack, InOutBack,
    OutBounce,
};

/// The easing of every tween that does not set one: a gentle deceleration that reads well for fades and moves.
constexpr Ease DefaultEase = Ease::OutQuad;

/// Eased progress for t in [0, 1]; 0 and 1 map to themselves (Back easings overshoot in between).
float Evaluate(Ease ease, float t);

/// The easing named like its enumerator ("Linear", "OutBack", ...), as data files spell it; nullopt otherwise.
std::optional<Ease> EaseFromName(std::string_view name);

} // namespace Engine
