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
};

/// One playing sound; 0 is no voice.
using VoiceId = std::uint64_t;

/// The audio device, the clip cache and every playing sound (voice). What plays is decided here, not by the
/// device: a voice plays from its start until it is stopped or, unless it loops, until its clip's length
/// has passed in the frame loop's real time. The device, when one is open, only makes that heard. Without a
/// device (none present, the open failed, or openDevice false) everything behaves the same and is silent.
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

    void BeginFrame(Runtime& runtime) override;
    void Shutdown(Runtime& runtime) override;

private:
    struct Voice {
        VoiceId id = 0;
        std::shared_ptr<const AudioClip> clip;
        float volume = 1;
        bool loop = false;
        double elapsed = 0;
        int channel = -1;  // mixer channel, -1 when silent
    };

    void OpenDevice();
    void CloseDevice();
    Mix_Chunk* ChunkFor(const std::shared_ptr<const AudioClip>& clip);
    Voice* FindVoice(VoiceId id);
    const Voice* FindVoice(VoiceId id) const;
    bool OwnsChannel(const Voice& voice) const;
    void ReleaseChannel(Voice& voice, bool halt);

    Runtime& _runtime;
    AudioSettings _settings;
    bool _deviceOpen = false;
    bool _subsystemStarted = false;
    std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> _clips;
    // Decoded samples of every clip played on the device; the clips are kept alive with them.
    std::map<const AudioClip*, std::pair<std::shared_ptr<const AudioClip>, Mix_Chunk*>> _chunks;
    std::vector<Voice> _voices;
};

} // namespace Engine::Audio
