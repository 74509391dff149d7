/*
 * Plays one animation at a time on the objects below its own. SetAnimation picks the clip, and
 * Advance moves the time, poses the targets and then raises the events passed and Completed. A
 * Binding for each target path remembers the value beneath the animation and the value last
 * written, so changes by other code survive and ResetPose can take the animation out again.
 * SetAnimation and SetPlaybackTime raise _generation, which tells a running Advance that a handler
 * has changed the playback and it must stop.
 */
#include "engine/animation/Animator.hpp"

#include "engine/runtime/AlphaTarget.hpp"
#include "engine/runtime/Console.hpp"
#include "engine/runtime/JsonRecord.hpp"
#include "engine/runtime/TemplateFields.hpp"

#include <algorithm>
#include <cmath>

namespace Engine::Animation {

namespace {

// A huge delta on a short loop would otherwise raise millions of passes; the passes beyond this many are
// skipped silently.
constexpr double kMaxPassesPerAdvance = 1000;

// Covers the object and its whole subtree. Opacity is written outright, with no base value kept in
// the Binding, unlike position, rotation and scale.
void SetAlpha(GameObject& object, float alpha)
{
    for (const auto& component : object.Components()) {
        auto* target = dynamic_cast<AlphaTarget*>(component.get());
        if (target != nullptr && !component->IsDestroyRequested()) {
            target->SetAlpha(alpha);
        }
    }
    for (const auto& child : object.Children()) {
        SetAlpha(*child, alpha);
    }
}

// Takes the animation's share out of a value that other code has changed since the animation wrote it.
float Rebase(float current, float written, float base, float share)
{
    // An exact match means the value is still the animation's own, so the stored base is reused
    // and no rounding error builds up. Otherwise the change is kept: with base 10 and share 2 the
    // animation wrote 12; if other code then sets 15, the new base is 13.
    return current == written ? base : current - share;
}

float RebaseScale(float current, float written, float base, float factor)
{
    if (current == written) {
        return base;
    }
    // With base 2 and factor 1.5 the animation wrote 3; if other code sets 6, the base becomes 4.
    // A factor of 0 cannot be divided out, so the current value is taken as the base.
    return factor != 0 ? current / factor : current;
}

} // namespace

void Animator::AddAnimation(AnimationClip animation)
{
    animation.Normalize();
    // Normalized before it is shared as const, since playback relies on sorted keys and events.
    auto added = std::make_shared<const AnimationClip>(std::move(animation));
    auto it = std::find_if(_animations.begin(), _animations.end(),
                           [&](const auto& existing) { return existing->name == added->name; });
    // A clip with the same name is replaced in its slot. If the old one is playing, _current still
    // owns it and it plays on until the next SetAnimation.
    if (it != _animations.end()) {
        *it = std::move(added);
    } else {
        _animations.push_back(std::move(added));
    }
}

// The pointer refers to a clip owned by the Animator, so don't keep it across an AddAnimation that
// may replace that name.
const AnimationClip* Animator::FindAnimation(std::string_view name) const
{
    for (const auto& animation : _animations) {
        if (animation->name == name) {
            return animation.get();
        }
    }
    return nullptr;
}

std::vector<std::string> Animator::AnimationNames() const
{
    std::vector<std::string> names;
    for (const auto& animation : _animations) {
        names.push_back(animation->name);
    }
    return names;
}

bool Animator::SetAnimation(std::string_view name)
{
    const AnimationClip* animation = FindAnimation(name);
    // An unknown name is passed on with loop false, so the other overload gives the warning.
    return SetAnimation(name, animation != nullptr && animation->loop);
}

bool Animator::SetAnimation(std::string_view name, bool loop)
{
    auto it = std::find_if(_animations.begin(), _animations.end(),
                           [&](const auto& animation) { return animation->name == name; });
    // Returns before any state is touched, so the animation already playing goes on.
    if (it == _animations.end()) {
        Console::LogWarning("Animator on " + Name() + ": no animation named \"" + std::string(name) + "\"");
        return false;
    }
    _current = *it;
    _loop = loop;
    _time = 0;
    _complete = false;
    // Lets the first Advance raise events at time 0, which would otherwise count as already
    // passed.
    _includeCurrentTime = true;
    ++_generation;
    // Must come before the new pose: an object moved by the previous animation but not by this one
    // would otherwise stay where it was left.
    ResetPose();
    ApplyPose(*_current, 0);
    return true;
}

void Animator::SetPlaybackTime(float seconds)
{
    if (!_current) {
        return;
    }
    const float duration = _current->duration;
    // Negative, infinite and NaN times all become 0.
    float time = std::isfinite(seconds) && seconds > 0 ? seconds : 0.0f;
    if (_loop && duration > 0) {
        // With a duration of 2, a time of 5 lands on 1, and a time of exactly 2 on 0.
        time = std::fmod(time, duration);
    } else {
        time = std::min(time, duration);
    }
    _time = time;
    // Allows a finished animation to complete again. Events that were jumped over are not raised,
    // but those exactly at the new time are raised by the next Advance.
    _complete = false;
    _includeCurrentTime = true;
    ++_generation;
    ApplyPose(*_current, _time);
}

void Animator::Advance(float seconds)
{
    // The negated test also turns away NaN. A step of 0 goes through and can raise events waiting
    // at the current time.
    if (!_current || !(seconds >= 0) || _complete) {
        return;
    }
    // Held here so that handlers replacing the animation do not pull the data from under this advance.
    const std::shared_ptr<const AnimationClip> clip = _current;
    const std::uint64_t generation = _generation;
    const float duration = clip->duration;
    const bool looping = _loop && duration > 0;
    const float from = _time;
    const bool includeFrom = _includeCurrentTime;

    double to = static_cast<double>(from) + seconds;
    double passes = 0;
    if (looping && to >= duration) {
        // With duration 2, time 1.5 and a step of 5, to is 6.5, which makes 3 passes and leaves
        // 0.5. The events then cover 1.5 to 2, twice 0 to 2, and last 0 to 0.5.
        passes = std::floor(to / duration);
        to = std::max(0.0, to - passes * duration);
    } else if (!looping) {
        to = std::min(to, static_cast<double>(duration));
    }
    _time = static_cast<float>(to);
    // A remainder just under the duration can round up to it when narrowed to float; a looping
    // time must stay below the end.
    if (looping && _time >= duration) {
        _time = std::nextafter(duration, 0.0f);
    }
    _includeCurrentTime = false;
    // Time and pose are final before the first handler runs. Handlers see the objects in their new
    // place, and a SetAnimation made by one is not overwritten afterwards.
    ApplyPose(*clip, _time);

    if (!looping) {
        if (RaiseEvents(*clip, from, _time, includeFrom, generation) && _time >= duration) {
            // Set before raising, so that a handler which restarts the animation can clear it
            // again. A clip of duration 0 completes on its first Advance.
            _complete = true;
            Completed.Raise(clip->name);
        }
        return;
    }
    float segmentStart = from;
    bool includeStart = includeFrom;
    for (double pass = 0; pass < std::min(passes, kMaxPassesPerAdvance); ++pass) {
        if (!RaiseEvents(*clip, segmentStart, duration, includeStart, generation)) {
            return;
        }
        Completed.Raise(clip->name);
        // A Completed handler may also have changed the playback; the remaining passes then belong
        // to the old state and are dropped.
        if (_generation != generation) {
            return;
        }
        segmentStart = 0;
        includeStart = true;
    }
    if (passes > 0) {
        segmentStart = 0;
        includeStart = true;
    }
    RaiseEvents(*clip, segmentStart, _time, includeStart, generation);
}

// Covers the times after from up to and including to, plus from itself if includeFrom is set. An
// event at 0.4 is therefore raised once when one advance ends at 0.4 and the next starts there.
// Returns false as soon as a handler has changed the playback.
bool Animator::RaiseEvents(const AnimationClip& clip, float from, float to, bool includeFrom,
                           std::uint64_t generation)
{
    for (const AnimationEvent& event : clip.events) {
        // Stopping here relies on the events being in ascending order.
        if (event.time > to) {
            break;
        }
        if (event.time < from || (event.time == from && !includeFrom)) {
            continue;
        }
        EventRaised.Raise(clip.name, event);
        if (_generation != generation) {
            return false;
        }
    }
    return true;
}

GameObject* Animator::Resolve(const std::string& path, Binding& binding)
{
    // The path is searched again when the remembered object is gone, so a target that appears
    // later is picked up by a later pose.
    if (GameObject* target = binding.target.Get()) {
        return target;
    }
    GameObject& self = GetGameObject();
    GameObject* found = path.empty() || path == "." ? &self : self.FindByPath(path);
    if (found == nullptr) {
        // Limits the warning to one while the object is missing, as this runs for each pose.
        // Finding an object resets the flag along with the rest of the binding.
        if (!binding.missingReported) {
            binding.missingReported = true;
            Console::LogWarning("Animator on " + Name() + ": no object at \"" + path + "\" to animate");
        }
        return nullptr;
    }
    // A new object at the path has its own base values.
    binding = Binding{};
    binding.target = found->Self();
    return found;
}

void Animator::ApplyPose(const AnimationClip& clip, float time)
{
    for (const AnimationTrack& track : clip.tracks) {
        // Tracks with the same target share one Binding, and it outlives a change of animation. An
        // existing entry is kept as it is, with its base values.
        Binding& binding = _bindings.try_emplace(track.target).first->second;
        if (GameObject* target = Resolve(track.target, binding)) {
            Apply(binding, *target, track.property, track.Sample(time));
        }
    }
}

// Works out the base value, combines it with the track's value, and records both the result and
// the share before writing. The next call needs these records to tell its own write from a change
// by other code.
void Animator::Apply(Binding& b, GameObject& target, AnimatedProperty property, Vector3 value)
{
    Transform& transform = target.GetTransform();
    switch (property) {
    case AnimatedProperty::Offset: {
        const Vector3 current = transform.LocalPosition();
        // The first write takes the current position as the base. Later ones rebase axis by axis,
        // so a change to x alone leaves the bases of y and z untouched.
        if (!b.moved) {
            b.basePosition = current;
        } else {
            b.basePosition = {Rebase(current.x, b.writtenPosition.x, b.basePosition.x, b.offset.x),
                              Rebase(current.y, b.writtenPosition.y, b.basePosition.y, b.offset.y),
                              Rebase(current.z, b.writtenPosition.z, b.basePosition.z, b.offset.z)};
        }
        b.writtenPosition = b.basePosition + value;
        b.offset = value;
        b.moved = true;
        transform.SetLocalPosition(b.writtenPosition);
        break;
    }
    case AnimatedProperty::Rotation: {
        const float current = transform.LocalRotationZ();
        b.baseRotation = b.turned ? Rebase(current, b.writtenRotation, b.baseRotation, b.rotation) : current;
        b.writtenRotation = b.baseRotation + value.x;
        b.rotation = value.x;
        b.turned = true;
        transform.SetLocalRotationZ(b.writtenRotation);
        break;
    }
    case AnimatedProperty::Scale: {
        const Vector3 current = transform.LocalScale();
        if (!b.scaled) {
            b.baseScale = current;
        } else {
            b.baseScale = {RebaseScale(current.x, b.writtenScale.x, b.baseScale.x, b.factor.x),
                           RebaseScale(current.y, b.writtenScale.y, b.baseScale.y, b.factor.y),
                           RebaseScale(current.z, b.writtenScale.z, b.baseScale.z, b.factor.z)};
        }
        b.writtenScale = {b.baseScale.x * value.x, b.baseScale.y * value.y, b.baseScale.z * value.z};
        b.factor = value;
        b.scaled = true;
        transform.SetLocalScale(b.writtenScale);
        break;
    }
    case AnimatedProperty::Alpha:
        // Keys may hold numbers outside 0..1, as reading them does not check the range, so the
        // limit is applied here.
        SetAlpha(target, std::clamp(value.x, 0.0f, 1.0f));
        break;
    }
}

// Applies the neutral value through Apply, which writes the plain base back and keeps changes
// other code has made in the meantime.
void Animator::ResetPose()
{
    for (auto& [path, binding] : _bindings) {
        GameObject* target = binding.target.Get();
        if (target == nullptr) {
            continue;
        }
        if (binding.moved) {
            Apply(binding, *target, AnimatedProperty::Offset, AnimationTrack::Neutral(AnimatedProperty::Offset));
        }
        if (binding.turned) {
            Apply(binding, *target, AnimatedProperty::Rotation, AnimationTrack::Neutral(AnimatedProperty::Rotation));
        }
        if (binding.scaled) {
            Apply(binding, *target, AnimatedProperty::Scale, AnimationTrack::Neutral(AnimatedProperty::Scale));
        }
        // With the flags cleared, the next animation takes its base afresh from the object.
        binding.moved = binding.turned = binding.scaled = false;
    }
}

void Animator::Deserialize(const TemplateFields& fields)
{
    const nlohmann::json& json = fields.Json();
    auto list = json.find("animations");
    // A missing or null list is accepted and simply adds no animations.
    if (list != json.end() && !list->is_null() && !list->is_array()) {
        fields.Report("animations", "expected a list of animations");
    } else if (list != json.end() && list->is_array()) {
        for (std::size_t i = 0; i < list->size(); ++i) {
            const std::string path = "animations[" + std::to_string(i) + "]";
            try {
                AnimationClip animation = AnimationClip::FromJson((*list)[i]);
                // Checked here because AddAnimation would replace the earlier clip; in a template
                // the first one of a name wins.
                if (FindAnimation(animation.name) != nullptr) {
                    fields.Report(path + ".name", "a second animation named \"" + animation.name + "\" is left out");
                    continue;
                }
                AddAnimation(std::move(animation));
            } catch (const Json::FieldError& error) {
                // A faulty animation is reported under its full path, such as
                // "animations[1].tracks[0].keys", and the loop goes on with the next.
                const std::string& inner = error.Path();
                fields.Report(inner.empty() ? path : path + (inner.front() == '[' ? "" : ".") + inner, error.Problem());
            }
        }
    }
    std::string initial;
    fields.Read("default", initial);
    if (initial.empty()) {
        return;
    }
    if (FindAnimation(initial) == nullptr) {
        fields.Report("default", "no animation named \"" + initial + "\"");
        return;
    }
    // Must follow the loading of the list, since the name is looked up there. The clip's own loop
    // setting is used.
    SetAnimation(initial);
}

} // namespace Engine::Animation
