#pragma once

#include "engine/animation/AnimationTrack.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace Engine::Animation {

/// A named moment of an animation, raised when playback passes it.
struct AnimationEvent {
    float time = 0;
    std::string name;
};

/// A named animation: tracks and events over the time from Start() (always 0) to End() (its duration).
/// An animation without tracks is valid: it only takes its time, raises its events and completes.
struct AnimationClip {
    std::string name;
    float duration = 0;
    bool loop = false;  ///< whether it loops when set by name alone
    std::vector<AnimationTrack> tracks;
    std::vector<AnimationEvent> events;  ///< ascending by time

    float Start() const { return 0; }
    float End() const { return duration; }

    /// Sorts keys and events by time (stable), writes the target "." as "" and clamps a negative duration
    /// to 0; Animator::AddAnimation does it for animations built in code.
    void Normalize();

    /// Reads {"name": "win", "duration": 1.0, "loop": false, "tracks": [...], "events": [{"time": 0.4,
    /// "name": "open"}]}. "duration" defaults to the time of the latest key or event; every key and event
    /// must lie within it. Raises Json::FieldError naming the bad field.
    static AnimationClip FromJson(const nlohmann::json& json);
};

} // namespace Engine::Animation
