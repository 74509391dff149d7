#pragma once

#include "engine/runtime/Easing.hpp"
#include "engine/runtime/Math.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::Animation {

/// What a track moves on its target object.
enum class AnimatedProperty {
    Offset,    ///< added to the local position: [x, y] or [x, y, z]
    Rotation,  ///< added to the local rotation about z, degrees
    Scale,     ///< multiplies the local scale: a number (x and y), [x, y] or [x, y, z]
    Alpha,     ///< sets the opacity of every AlphaTarget on the object and below it, 0..1
};

std::string_view PropertyName(AnimatedProperty property);
std::optional<AnimatedProperty> PropertyFromName(std::string_view name);

/// One value of a track. Scalar properties keep their value in x. The easing shapes the way from this key
/// to the next one.
struct AnimationKey {
    float time = 0;
    Vector3 value;
    Ease ease = Ease::Linear;
};

/// The values of one property of one object over time.
struct AnimationTrack {
    std::string target;  ///< path of names from the animator's object ("View/Body"); empty: the object itself
    AnimatedProperty property = AnimatedProperty::Offset;
    std::vector<AnimationKey> keys;  ///< ascending by time; keys at the same time make a step

    /// Between two keys the value moves from the earlier to the later one along the earlier key's easing;
    /// before the first key it is the first value, after the last the last. No keys: the neutral value.
    Vector3 Sample(float time) const;

    /// The value that leaves the target as it is: offset 0, rotation 0, scale 1, alpha 1.
    static Vector3 Neutral(AnimatedProperty property);

    /// Reads {"target": "View/Body", "property": "scale", "keys": [[0, 1], [0.5, 1.2, "OutQuad"], [1, 1]]}.
    /// Raises Json::FieldError naming the bad field; keys come out sorted by time.
    static AnimationTrack FromJson(const nlohmann::json& json);
};

} // namespace Engine::Animation
