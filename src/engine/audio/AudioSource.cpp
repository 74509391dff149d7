/*
 * Turns a clip, a loop flag and a volume into at most one voice of the runtime's audio system.
 * `_voice` is the link: Play stores the id it gets, Stop hands it back and zeroes it, and volume,
 * time and playing state go through it. The id of a voice that ended by itself stays here until
 * the next Stop; the system no longer finds it and reports it as not playing.
 */
#include "engine/audio/AudioSource.hpp"

#include "engine/runtime/Console.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/runtime/TemplateFields.hpp"

#include <algorithm>
#include <cmath>

namespace Engine::Audio {

AudioSystem* AudioSource::System() const { return AudioSystem::Find(GetRuntime()); }

void AudioSource::SetClip(std::shared_ptr<const AudioClip> clip)
{
    // Stops first, or the old clip's voice would sound on under the new clip.
    Stop();
    _clip = std::move(clip);
}

bool AudioSource::SetClip(std::string_view resourceName)
{
    AudioSystem* system = System();
    if (system == nullptr) {
        Console::LogWarning("Audio: " + Name() + " cannot load the clip \"" + std::string(resourceName) +
                            "\": no audio system runs");
        // The explicit type picks the clip overload; a bare nullptr could also convert to a
        // string_view.
        SetClip(std::shared_ptr<const AudioClip>());
        return false;
    }
    SetClip(system->LoadClip(resourceName));
    return _clip != nullptr;
}

void AudioSource::SetVolume(float volume)
{
    // std::clamp would let NaN through, as its comparisons with NaN are false.
    _volume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    if (AudioSystem* system = System(); system != nullptr && _voice != 0) {
        system->SetVolume(_voice, _volume);
    }
}

void AudioSource::Play()
{
    // Comes before the checks, so a refused Play also ends the previous sound.
    Stop();
    if (!_clip || !IsActiveAndEnabled() || IsDestroyRequested()) {
        return;
    }
    if (AudioSystem* system = System()) {
        _voice = system->Play(_clip, _volume, _loop);
    }
}

void AudioSource::Stop()
{
    if (_voice == 0) {
        return;
    }
    if (AudioSystem* system = System()) {
        system->Stop(_voice);
    }
    _voice = 0;
}

bool AudioSource::IsPlaying() const
{
    AudioSystem* system = _voice != 0 ? System() : nullptr;
    return system != nullptr && system->IsPlaying(_voice);
}

double AudioSource::Time() const
{
    AudioSystem* system = _voice != 0 ? System() : nullptr;
    return system != nullptr ? system->PlaybackTime(_voice) : 0.0;
}

TweenHandle AudioSource::TweenVolume(float end, double seconds)
{
    // Weak, so the tween's callbacks do not keep the source alive and do nothing once it is gone.
    std::weak_ptr<AudioSource> self = std::static_pointer_cast<AudioSource>(shared_from_this());
    TweenHandle tween = GetRuntime().Tweens().To<float>(
        [self] {
            auto source = self.lock();
            return source ? source->Volume() : 0.0f;
        },
        [self](float volume) {
            if (auto source = self.lock()) {
                source->SetVolume(volume);
            }
        },
        end, seconds);
    tween->SetLink(weak_from_this());
    return tween;
}

void AudioSource::Deserialize(const TemplateFields& fields)
{
    fields.Read("loop", _loop);
    // Read into a local so that the template's value passes through SetVolume's clamping.
    float volume = _volume;
    fields.Read("volume", volume);
    SetVolume(volume);
    std::string clip;
    fields.Read("clip", clip);
    if (!clip.empty()) {
        SetClip(std::string_view(clip));
    }
}

} // namespace Engine::Audio
