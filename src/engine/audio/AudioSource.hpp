#pragma once

#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioSystem.hpp"
#include "engine/runtime/Component.hpp"
#include "engine/runtime/Tween.hpp"

#include <memory>

namespace Engine::Audio {

/// A sound player on a scene object: one clip, a loop flag and a volume. It plays through the runtime's
/// AudioSystem (without one it stays silent and never reports playing). Music is an ordinary looping
/// source; several sources play at once, so a cross-fade tweens one source down and another up.
///
/// Template fields (type "AudioSource"): "clip" (audio resource name), "loop" (bool, default false),
/// "volume" (0..1, default 1). Example: {"type": "AudioSource", "clip": "audio/LobbyMusic", "loop": true,
/// "volume": 0.3}. A clip name that does not resolve leaves the source without a clip (a console warning).
class AudioSource final : public Component {
public:
    const std::shared_ptr<const AudioClip>& Clip() const { return _clip; }
    /// Replaces the clip; a source that was playing stops.
    void SetClip(std::shared_ptr<const AudioClip> clip);
    /// Loads the clip by resource name through the audio system; false (and no clip) when it cannot.
    bool SetClip(std::string_view resourceName);

    bool Loop() const { return _loop; }
    /// Takes effect at the next Play.
    void SetLoop(bool loop) { _loop = loop; }

    float Volume() const { return _volume; }
    /// Clamped to 0..1; a playing sound changes at once.
    void SetVolume(float volume);

    /// Starts the clip from its beginning, also when it is already playing. Without a clip, or on a
    /// disabled source or inactive object, nothing plays.
    void Play();
    void Stop();
    bool IsPlaying() const;
    /// Seconds into the clip of the current play; 0 when not playing.
    double Time() const;
    /// The audio system's voice of the current play; 0 when none was started.
    VoiceId Voice() const { return _voice; }

    /// Tweens the volume to `end` over `seconds` (the tween facility's default easing), linked to this
    /// source: the tween dies with it.
    TweenHandle TweenVolume(float end, double seconds);

    void Deserialize(const TemplateFields& fields) override;
    void OnDisable() override { Stop(); }
    void OnDestroy() override { Stop(); }

private:
    AudioSystem* System() const;

    std::shared_ptr<const AudioClip> _clip;
    bool _loop = false;
    float _volume = 1;
    VoiceId _voice = 0;
};

} // namespace Engine::Audio
