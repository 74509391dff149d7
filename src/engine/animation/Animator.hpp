#pragma once

#include "engine/animation/AnimationClip.hpp"
#include "engine/runtime/Component.hpp"
#include "engine/runtime/Event.hpp"
#include "engine/runtime/GameObject.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::Animation {

/// Plays one named animation at a time on its object and the objects below it, advanced by the game delta
/// in Update.
///
/// Pose: offsets and rotations are added to, and scales multiply, what the target had before the animation
/// touched it; changes other code makes to the target meanwhile become its new base (a unit mirrored after
/// its animator started stays mirrored). Alpha is set outright. Starting another animation first puts every
/// target back to its base (alpha excepted), then applies the new animation's first pose.
///
/// Events: each event is raised once per pass, by the advance that reaches its time; an event at 0 by the
/// first advance after the animation starts. SetPlaybackTime is a jump, not a pass: events it jumps over are
/// not raised, events at the new time or later are. Completion: a non-looping animation completes once, in
/// the advance that reaches its end; a looping one completes at the end of every pass. A zero-length
/// animation completes in its first advance and never loops. Handlers may start another animation or jump;
/// the advance that raised them then stops.
///
/// Template fields (type "Animator"):
///   "animations": [{"name": "idle", "duration": 1.0, "loop": true,
///                   "tracks": [{"target": "View/Body", "property": "offset",
///                               "keys": [[0, [0, 0]], [0.5, [0, 0.1], "InOutSine"], [1, [0, 0]]]}],
///                   "events": [{"time": 0.4, "name": "step"}]}, ...]
///   "default": "idle"   (optional: the animation set when the animator is made)
/// A key is [time, value] or [time, value, "Easing"]; see AnimationTrack for values and AnimationClip for the
/// rest. A bad animation is reported on the console (template, field, problem) and left out; the others stay.
class Animator final : public Component {
public:
    /// Adds an animation, replacing one of the same name (a playing one keeps playing its old data).
    void AddAnimation(AnimationClip animation);
    /// nullptr when there is none of that name.
    const AnimationClip* FindAnimation(std::string_view name) const;
    std::vector<std::string> AnimationNames() const;

    /// Starts the named animation from its start, looping as the animation says or as `loop` says, and
    /// applies its first pose at once. An unknown name changes nothing: false and a console warning.
    bool SetAnimation(std::string_view name);
    bool SetAnimation(std::string_view name, bool loop);

    /// The animation being played, or nullptr; valid until the next AddAnimation / SetAnimation.
    const AnimationClip* CurrentAnimation() const { return _current.get(); }
    bool Looping() const { return _loop; }
    bool IsComplete() const { return _complete; }

    float PlaybackTime() const { return _time; }
    /// Jumps to `seconds` (wrapped into a looping animation, clamped into another) and applies that pose.
    void SetPlaybackTime(float seconds);

    /// Moves playback on by `seconds`, raising events and completion; Update calls it with the game delta.
    void Advance(float seconds);

    /// (animation name, event) for each event playback passes.
    Event<const std::string&, const AnimationEvent&> EventRaised;
    /// (animation name) each time an animation reaches its end.
    Event<const std::string&> Completed;

    void Deserialize(const TemplateFields& fields) override;
    void Update(float deltaTime) override { Advance(deltaTime); }

private:
    struct Binding {
        ObjectRef target;
        bool missingReported = false;
        // What the animation added or multiplied, what it wrote, and the target's own value beneath.
        bool moved = false;
        Vector3 offset, writtenPosition, basePosition;
        bool turned = false;
        float rotation = 0, writtenRotation = 0, baseRotation = 0;
        bool scaled = false;
        Vector3 factor{1, 1, 1}, writtenScale, baseScale;
    };

    GameObject* Resolve(const std::string& path, Binding& binding);
    void ApplyPose(const AnimationClip& clip, float time);
    void Apply(Binding& binding, GameObject& target, AnimatedProperty property, Vector3 value);
    void ResetPose();
    bool RaiseEvents(const AnimationClip& clip, float from, float to, bool includeFrom, std::uint64_t generation);

    std::vector<std::shared_ptr<const AnimationClip>> _animations;
    std::shared_ptr<const AnimationClip> _current;
    bool _loop = false;
    bool _complete = false;
    bool _includeCurrentTime = false;  // events at exactly _time are still to be raised
    float _time = 0;
    std::uint64_t _generation = 0;  // bumped by every start and jump, so an advance sees its handlers' changes
    std::map<std::string, Binding, std::less<>> _bindings;
};

} // namespace Engine::Animation
