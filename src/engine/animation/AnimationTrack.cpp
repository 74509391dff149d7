/*
 * Reads animation tracks from JSON and computes their value at a given time. FromJson finds the
 * property first, because ReadValue needs it to decide which shapes of value a key may have and
 * how they fill a Vector3. The path of the current item is passed down through ReadKey, ReadValue
 * and Number so that an error names the exact element. Sample relies on the ascending key order
 * that FromJson sets up.
 */
#include "engine/animation/AnimationTrack.hpp"

#include "engine/runtime/JsonRecord.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace Engine::Animation {

namespace {

using Json::FieldError;

// Serves both directions of lookup, so a new property needs a row here to be readable from JSON
// and to have a name other than "unknown".
constexpr std::array<std::pair<std::string_view, AnimatedProperty>, 4> kProperties{{
    {"offset", AnimatedProperty::Offset},
    {"rotation", AnimatedProperty::Rotation},
    {"scale", AnimatedProperty::Scale},
    {"alpha", AnimatedProperty::Alpha},
}};

float Number(const nlohmann::json& value, const std::string& path)
{
    if (!value.is_number() || !std::isfinite(value.get<double>())) {
        throw FieldError(path, std::string("expected a number, found ") + value.type_name());
    }
    return value.get<float>();
}

// Brings the accepted forms to one Vector3. A scale of 1.2 becomes {1.2, 1.2, 1}, a rotation of 90
// becomes {90, 0, 0}, and a bare number for an offset is refused.
Vector3 ReadValue(const nlohmann::json& value, AnimatedProperty property, const std::string& path)
{
    const bool vector = property == AnimatedProperty::Offset || property == AnimatedProperty::Scale;
    if (value.is_number() && property != AnimatedProperty::Offset) {
        float v = Number(value, path);
        return property == AnimatedProperty::Scale ? Vector3{v, v, 1} : Vector3{v, 0, 0};
    }
    if (vector && value.is_array() && (value.size() == 2 || value.size() == 3)) {
        // The z used when two numbers are given is the one that changes nothing: 1 for a factor, 0
        // for a sum.
        const float z = property == AnimatedProperty::Scale ? 1.0f : 0.0f;
        return {Number(value[0], path + "[0]"), Number(value[1], path + "[1]"),
                value.size() == 3 ? Number(value[2], path + "[2]") : z};
    }
    // Reached when no accepted form matched, so each branch raises.
    switch (property) {
    case AnimatedProperty::Offset:
        throw FieldError(path, "an offset is [x, y] or [x, y, z]");
    case AnimatedProperty::Scale:
        throw FieldError(path, "a scale is a number, [x, y] or [x, y, z]");
    default:
        throw FieldError(path, "a " + std::string(PropertyName(property)) + " is a number");
    }
}

AnimationKey ReadKey(const nlohmann::json& item, AnimatedProperty property, const std::string& path)
{
    if (!item.is_array() || item.size() < 2 || item.size() > 3) {
        throw FieldError(path, "a key is [time, value] or [time, value, \"Easing\"]");
    }
    AnimationKey key;
    key.time = Number(item[0], path + "[0]");
    if (key.time < 0) {
        throw FieldError(path + "[0]", "a key's time cannot be negative");
    }
    key.value = ReadValue(item[1], property, path + "[1]");
    if (item.size() == 3) {
        // A third element that is not a string is treated like an unknown name. Without a third
        // element the key keeps Ease::Linear.
        std::optional<Ease> ease = item[2].is_string() ? EaseFromName(item[2].get<std::string>()) : std::nullopt;
        if (!ease) {
            throw FieldError(path + "[2]", "unknown easing " + item[2].dump());
        }
        key.ease = *ease;
    }
    return key;
}

} // namespace

std::string_view PropertyName(AnimatedProperty property)
{
    for (const auto& [name, value] : kProperties) {
        if (value == property) {
            return name;
        }
    }
    return "unknown";
}

std::optional<AnimatedProperty> PropertyFromName(std::string_view name)
{
    for (const auto& [key, value] : kProperties) {
        if (key == name) {
            return value;
        }
    }
    return std::nullopt;
}

// Animator::ResetPose applies these values to take an animation's share out of an object, so they
// must match how Animator::Apply combines them: added for offset and rotation, multiplied for
// scale.
Vector3 AnimationTrack::Neutral(AnimatedProperty property)
{
    switch (property) {
    case AnimatedProperty::Scale:
        return {1, 1, 1};
    case AnimatedProperty::Alpha:
        return {1, 0, 0};
    default:
        return {};
    }
}

Vector3 AnimationTrack::Sample(float time) const
{
    if (keys.empty()) {
        return Neutral(property);
    }
    // Finds the first key strictly later than time. With keys at 0, 1, 1 and 2, time 1 gives the
    // key at 2, so the second key at 1 counts and the step has already happened.
    auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                 [](float t, const AnimationKey& key) { return t < key.time; });
    if (next == keys.begin()) {
        return keys.front().value;
    }
    if (next == keys.end()) {
        return keys.back().value;
    }
    const AnimationKey& from = *(next - 1);
    // Here from.time <= time < next->time, so the divisor is above 0. Linear keys of 1.2 at 0.5
    // and 1 at 1.0, sampled at 0.75, give progress 0.5 and the value 1.1.
    const float progress = (time - from.time) / (next->time - from.time);
    return Lerp(from.value, next->value, Evaluate(from.ease, progress));
}

AnimationTrack AnimationTrack::FromJson(const nlohmann::json& json)
{
    if (!json.is_object()) {
        throw FieldError("", std::string("expected an object, found ") + json.type_name());
    }
    AnimationTrack track;
    Json::ReadField(json, "target", track.target);
    std::string property;
    Json::ReadField(json, "property", property);
    std::optional<AnimatedProperty> parsed = PropertyFromName(property);
    if (!parsed) {
        throw FieldError("property", property.empty() ? "a track needs a property (offset, rotation, scale or alpha)"
                                                      : "unknown property \"" + property + "\"");
    }
    track.property = *parsed;
    auto keys = json.find("keys");
    // An empty list is refused because AnimationClip::FromJson reads the last key of the finished
    // track.
    if (keys == json.end() || !keys->is_array() || keys->empty()) {
        throw FieldError("keys", "a track needs a list of at least one key");
    }
    for (std::size_t i = 0; i < keys->size(); ++i) {
        track.keys.push_back(ReadKey((*keys)[i], track.property, "keys[" + std::to_string(i) + "]"));
    }
    // A stable sort keeps keys with equal times in their listed order, which decides the direction
    // of a step.
    std::stable_sort(track.keys.begin(), track.keys.end(),
                     [](const AnimationKey& a, const AnimationKey& b) { return a.time < b.time; });
    return track;
}

} // namespace Engine::Animation
