/*
 * Reads animation clips from JSON and puts them in the order playback depends on. FromJson hands
 * the tracks to AnimationTrack::FromJson and the events to ReadEvent, noting the latest time seen,
 * which becomes the default duration and the lower limit for a given one. Errors from inside a
 * list are caught and raised again with the list position in front. Normalize runs last.
 */
#include "engine/animation/AnimationClip.hpp"

#include "engine/runtime/JsonRecord.hpp"

#include <algorithm>
#include <cmath>

namespace Engine::Animation {

namespace {

using Json::FieldError;

// Joins the outer and inner path of an error: "tracks[0]" and "keys[2]" give "tracks[0].keys[2]".
// An inner path that starts with '[' gets no dot, and an empty one leaves just the prefix.
FieldError Nested(const std::string& prefix, const FieldError& error)
{
    if (error.Path().empty()) {
        return FieldError(prefix, error.Problem());
    }
    return FieldError(prefix + (error.Path().front() == '[' ? "" : ".") + error.Path(), error.Problem());
}

// A missing key and an explicit null both give nullptr, so the list is optional. The result points
// into json and is valid as long as json is.
const nlohmann::json* List(const nlohmann::json& json, const char* key)
{
    auto it = json.find(key);
    if (it == json.end() || it->is_null()) {
        return nullptr;
    }
    if (!it->is_array()) {
        throw FieldError(key, std::string("expected a list, found ") + it->type_name());
    }
    return &*it;
}

AnimationEvent ReadEvent(const nlohmann::json& json)
{
    if (!json.is_object()) {
        throw FieldError("", std::string("expected an object, found ") + json.type_name());
    }
    AnimationEvent event;
    Json::ReadField(json, "time", event.time);
    Json::ReadField(json, "name", event.name);
    // The contains test is needed because a missing time would otherwise pass as the default 0.
    if (!json.contains("time") || !std::isfinite(event.time) || event.time < 0) {
        throw FieldError("time", "an event needs a time of 0 or more");
    }
    return event;
}

} // namespace

void AnimationClip::Normalize()
{
    // Written as a negated >= so that NaN becomes 0 too; duration < 0 would let it through.
    if (!(duration >= 0)) {
        duration = 0;
    }
    for (AnimationTrack& track : tracks) {
        // Animator keeps its bindings by target text, so both spellings of the object itself must
        // end up under one key.
        if (track.target == ".") {
            track.target.clear();
        }
        std::stable_sort(track.keys.begin(), track.keys.end(),
                         [](const AnimationKey& a, const AnimationKey& b) { return a.time < b.time; });
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
}

AnimationClip AnimationClip::FromJson(const nlohmann::json& json)
{
    if (!json.is_object()) {
        throw FieldError("", std::string("expected an object, found ") + json.type_name());
    }
    AnimationClip clip;
    Json::ReadField(json, "name", clip.name);
    if (clip.name.empty()) {
        throw FieldError("name", "an animation needs a name");
    }
    Json::ReadField(json, "loop", clip.loop);
    float latest = 0;
    if (const nlohmann::json* tracks = List(json, "tracks")) {
        for (std::size_t i = 0; i < tracks->size(); ++i) {
            try {
                clip.tracks.push_back(AnimationTrack::FromJson((*tracks)[i]));
            } catch (const FieldError& error) {
                throw Nested("tracks[" + std::to_string(i) + "]", error);
            }
            // AnimationTrack::FromJson returns at least one key, sorted by time, so back() exists
            // and is the track's latest.
            latest = std::max(latest, clip.tracks.back().keys.back().time);
        }
    }
    if (const nlohmann::json* events = List(json, "events")) {
        for (std::size_t i = 0; i < events->size(); ++i) {
            try {
                clip.events.push_back(ReadEvent((*events)[i]));
            } catch (const FieldError& error) {
                throw Nested("events[" + std::to_string(i) + "]", error);
            }
            latest = std::max(latest, clip.events.back().time);
        }
    }
    clip.duration = latest;
    if (json.contains("duration")) {
        Json::ReadField(json, "duration", clip.duration);
        if (!std::isfinite(clip.duration) || clip.duration < 0) {
            throw FieldError("duration", "the duration cannot be negative");
        }
        // With a key at 1.2, a duration of 1.0 is refused while 1.2 is accepted.
        if (latest > clip.duration) {
            throw FieldError("duration", "a key or an event lies after the end of the animation");
        }
    }
    clip.Normalize();
    return clip;
}

} // namespace Engine::Animation
