#pragma once

#include "engine/audio/AudioClip.hpp"
#include "engine/runtime/RuntimeSystem.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace Engine {
class Runtime;
}

namespace Engine::Audio {

struct AudioSettings {
    bool openDevice = true;    ///< false: silent from the start (tools, tests of game logic)
    std::string driver;        ///< SDL audio driver ("dummy" for headless runs); empty: SDL's own choice
    int frequency = 44100;
    int outputChannels = 2;
    int chunkSize = 1024;      ///< sample frames mixed per device callback
    int mixingChannels = 32;   ///< sounds heard at once; a play beyond that stays silent
    /// Clips at least this long (music) are streamed from their file while they play, on the device's audio
    /// thread, instead of being decoded and resampled whole when they are loaded. Shorter clips (effects) are
    /// decoded once, so that they start without delay.
    double streamFromSeconds = 8.0;
};

/// One playing sound; 0 is no voice.
using VoiceId = std::uint64_t;

/// The audio device, the clip cache and every playing sound (voice). What plays is decided here, not by the
/// device: a voice plays from its start until it is stopped or, unless it loops, until its clip's length
/// has passed in the frame loop's real time. The device, when one is open, only makes that heard. Without a
/// device (none present, the open failed, or openDevice false) everything behaves the same and is silent.
///
/// The device has one music stream. A long clip plays through it when it is free; a second long clip heard
/// at the same time (two tracks overlapping) is decoded whole at its first such play and mixed on a channel.
class AudioSystem final : public RuntimeSystem {
public:
    explicit AudioSystem(Runtime& runtime, AudioSettings settings = {});
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    /// The audio system added to this runtime, or nullptr.
    static AudioSystem* Find(Runtime& runtime);

    bool DeviceOpen() const { return _deviceOpen; }

    /// The clip of an audio resource, loaded once and cached. A missing or unreadable clip gives nullptr and
    /// a console warning.
    std::shared_ptr<const AudioClip> LoadClip(std::string_view name);

    /// Plays a clip once at a volume (0..1), tied to no source. nullptr clip: nothing, 0.
    VoiceId PlayOneShot(const std::shared_ptr<const AudioClip>& clip, float volume = 1.0f);
    VoiceId Play(const std::shared_ptr<const AudioClip>& clip, float volume, bool loop);
    void Stop(VoiceId voice);
    void SetVolume(VoiceId voice, float volume);
    bool IsPlaying(VoiceId voice) const;
    /// True while the voice is being mixed on an open device; always false when silent.
    bool IsAudible(VoiceId voice) const;
    /// Seconds the voice has played in its current pass; 0 for a voice that is not playing.
    double PlaybackTime(VoiceId voice) const;
    std::size_t PlayingCount() const { return _voices.size(); }

    /// True once the clip has been prepared for the device as a stream rather than as decoded samples.
    bool IsStreamed(const AudioClip& clip) const;
    /// Bytes of decoded samples held for the clips played or loaded on the device.
    std::size_t DecodedBytes() const;
    /// The volume (0..1) the device mixes the voice at; 0 when the voice is not audible.
    float AudibleVolume(VoiceId voice) const;

    void BeginFrame(Runtime& runtime) override;
    void Shutdown(Runtime& runtime) override;

private:
    enum class Output { Silent, Channel, Stream };
    struct Voice {
        VoiceId id = 0;
        std::shared_ptr<const AudioClip> clip;
        float volume = 1;
        bool loop = false;
        double elapsed = 0;
        Output output = Output::Silent;
        int channel = -1;  // mixer channel of Output::Channel
    };
    // What the device plays a clip from: its decoded samples, its file as a stream, or (a long clip that
    // had to share the stream) both.
    struct Prepared {
        std::shared_ptr<const AudioClip> clip;  // kept alive with what was made of it
        Mix_Chunk* chunk = nullptr;
        Mix_Music* music = nullptr;
    };

    void OpenDevice();
    void CloseDevice();
    Prepared* Prepare(const std::shared_ptr<const AudioClip>& clip);
    static bool DecodeInto(Prepared& prepared);
    void StartOnChannel(Voice& voice, Mix_Chunk* chunk);
    void StartOnStream(Voice& voice, Mix_Music* music);
    Voice* FindVoice(VoiceId id);
    const Voice* FindVoice(VoiceId id) const;
    bool OwnsOutput(const Voice& voice) const;
    void ReleaseOutput(Voice& voice, bool halt);

    Runtime& _runtime;
    AudioSettings _settings;
    bool _deviceOpen = false;
    bool _subsystemStarted = false;
    std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> _clips;
    std::map<const AudioClip*, Prepared> _prepared;
    std::vector<Voice> _voices;
};

} // namespace Engine::Audio
