/*
 * Plays clips through SDL_mixer while keeping its own clock for each sound, so that sounds
 * progress and end alike with or without a device. Play creates a voice, tries to give it the
 * music stream or an idle channel, and keeps it even if it gets neither; BeginFrame ages the
 * voices and retires finished ones. The mixer's outputs are process-wide, so their owners are
 * recorded in globals and checked before a voice stops or re-levels one. Prepared audio is kept
 * per clip until CloseDevice frees it.
 */
#include "engine/audio/AudioSystem.hpp"

#include "engine/audio/AlsaErrors.hpp"
#include "engine/runtime/Console.hpp"
#include "engine/runtime/Runtime.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

namespace Engine::Audio {

namespace {

// The mixer is one per process, shared by every audio system alive (tests run several runtimes); each
// channel, and the one music stream, remembers the voice that last started on it so that a voice never
// stops or re-levels an output that has since been given to another sound.
std::vector<VoiceId> g_channelOwners;
// 0 means unowned; voice ids start at 1, so no voice matches it.
VoiceId g_streamOwner = 0;
// Shared by all systems in the process: per-system counters would hand out equal ids, and one
// system's voice could then pass for the owner of another's output.
VoiceId g_lastVoice = 0;

// The mixer has whole steps up to 128: 0.3 becomes 38.4, rounded to 38, and FromMixerVolume reads
// that back as about 0.297.
int MixerVolume(float volume) { return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

float FromMixerVolume(int volume) { return static_cast<float>(volume) / MIX_MAX_VOLUME; }

// NaN becomes silence here, before it can reach the rounding in MixerVolume.
float ClampVolume(float volume) { return std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f); }

} // namespace

AudioSystem::AudioSystem(Runtime& runtime, AudioSettings settings) : _runtime(runtime), _settings(std::move(settings))
{
    OpenDevice();
}

AudioSystem::~AudioSystem() { CloseDevice(); }

AudioSystem* AudioSystem::Find(Runtime& runtime) { return runtime.GetSystem<AudioSystem>(); }

void AudioSystem::OpenDevice()
{
    if (!_settings.openDevice) {
        return;
    }
    if (!_settings.driver.empty()) {
        // Override priority wins over the driver named in the environment. The hint is reset right
        // after the start, whether or not that succeeded, so that it does not steer later audio
        // starts in the process.
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, _settings.driver.c_str(), SDL_HINT_OVERRIDE);
    }
    // Lives to the end of the function, so it covers opening the mixer as well as starting the
    // subsystem.
    QuietAlsaErrors quiet;
    const int started = SDL_InitSubSystem(SDL_INIT_AUDIO);
    if (!_settings.driver.empty()) {
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    }
    if (started != 0) {
        Console::LogWarning(std::string("Audio: no sound device (") + SDL_GetError() + "); sounds stay silent");
        return;
    }
    // Tracked apart from `_deviceOpen` because SDL counts subsystem starts: each successful one
    // needs its own quit, also when the mixer then fails to open.
    _subsystemStarted = true;
    if (Mix_OpenAudio(_settings.frequency, MIX_DEFAULT_FORMAT, _settings.outputChannels, _settings.chunkSize) != 0) {
        Console::LogWarning(std::string("Audio: the sound device cannot be opened (") + Mix_GetError() +
                            "); sounds stay silent");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        _subsystemStarted = false;
        return;
    }
    // At least one, since asking for 0 frees every channel and a negative number merely queries.
    // The returned count sizes the owner table, which is indexed by channel.
    const int channels = Mix_AllocateChannels(std::max(1, _settings.mixingChannels));
    g_channelOwners.resize(static_cast<std::size_t>(channels), 0);
    _deviceOpen = true;
}

// Reached from both Shutdown and the destructor; the two flags and the emptied map leave a second
// run nothing to free. The voices stay listed, but silent.
void AudioSystem::CloseDevice()
{
    QuietAlsaErrors quiet;
    // Must run while `_deviceOpen` is still true: OwnsOutput answers false without a device, and
    // nothing would be halted.
    for (Voice& voice : _voices) {
        ReleaseOutput(voice, true);
    }
    if (_deviceOpen) {
        // Freeing a chunk halts the channels still playing it, freeing music halts the stream.
        for (auto& [clip, prepared] : _prepared) {
            if (prepared.chunk != nullptr) {
                Mix_FreeChunk(prepared.chunk);
            }
            if (prepared.music != nullptr) {
                Mix_FreeMusic(prepared.music);
            }
        }
        // Mixer opens are counted too, so this closes the device for good only when no other
        // system still has it open.
        Mix_CloseAudio();
        _deviceOpen = false;
    }
    _prepared.clear();
    if (_subsystemStarted) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        _subsystemStarted = false;
    }
}

void AudioSystem::Shutdown(Runtime& runtime)
{
    (void)runtime;
    CloseDevice();
}

std::shared_ptr<const AudioClip> AudioSystem::LoadClip(std::string_view name)
{
    std::optional<std::filesystem::path> path = _runtime.GetResources().Find(name, ResourceKind::Audio);
    if (!path) {
        Console::LogWarning("Audio: no audio clip named \"" + std::string(name) + "\"");
        return nullptr;
    }
    // Keyed by file, so that the different names a resource can be reached by share one clip.
    const std::string key = path->lexically_normal().string();
    // A clip found here keeps the name it was first loaded under.
    if (auto it = _clips.find(key); it != _clips.end()) {
        return it->second;
    }
    std::string error;
    std::shared_ptr<const AudioClip> clip = AudioClip::FromFile(*path, std::string(name), error);
    if (!clip) {
        Console::LogWarning("Audio: the clip \"" + std::string(name) + "\" cannot be read: " + error);
        return nullptr;
    }
    // With a device open, an undecodable file is refused now and not at its first Play. Without
    // one, readable headers are enough. Failures are not cached, so a later call tries the file
    // again.
    if (_deviceOpen && Prepare(clip) == nullptr) {
        Console::LogWarning("Audio: the clip \"" + std::string(name) + "\" cannot be decoded: " + Mix_GetError());
        return nullptr;
    }
    _clips.emplace(key, clip);
    return clip;
}

AudioSystem::Prepared* AudioSystem::Prepare(const std::shared_ptr<const AudioClip>& clip)
{
    if (!_deviceOpen || !clip) {
        return nullptr;
    }
    if (auto it = _prepared.find(clip.get()); it != _prepared.end()) {
        return &it->second;
    }
    // The entry holds the clip itself, so the address used as its key cannot pass to a different
    // clip while the entry exists.
    Prepared prepared{clip};
    if (clip->Length() >= _settings.streamFromSeconds) {
        // Opening the stream reads the file's headers only; the samples are decoded as they are mixed.
        prepared.music = Mix_LoadMUS(clip->Path().string().c_str());
    }
    // Short clips, and long ones whose stream could not be opened, are decoded whole.
    if (prepared.music == nullptr && !DecodeInto(prepared)) {
        return nullptr;
    }
    return &_prepared.emplace(clip.get(), std::move(prepared)).first->second;
}

bool AudioSystem::DecodeInto(Prepared& prepared)
{
    // Also called for a streamed clip that has to play on a channel; the chunk is kept, so the
    // decoding happens once.
    if (prepared.chunk == nullptr) {
        prepared.chunk = Mix_LoadWAV(prepared.clip->Path().string().c_str());
    }
    return prepared.chunk != nullptr;
}

bool AudioSystem::IsStreamed(const AudioClip& clip) const
{
    auto it = _prepared.find(&clip);
    return it != _prepared.end() && it->second.music != nullptr;
}

std::size_t AudioSystem::DecodedBytes() const
{
    std::size_t bytes = 0;
    for (const auto& [clip, prepared] : _prepared) {
        // A streamed clip counts as 0 until it has also been decoded for a channel.
        bytes += prepared.chunk != nullptr ? prepared.chunk->alen : 0;
    }
    return bytes;
}

VoiceId AudioSystem::PlayOneShot(const std::shared_ptr<const AudioClip>& clip, float volume)
{
    return Play(clip, volume, false);
}

VoiceId AudioSystem::Play(const std::shared_ptr<const AudioClip>& clip, float volume, bool loop)
{
    if (!clip) {
        return 0;
    }
    Voice voice{++g_lastVoice, clip, ClampVolume(volume), loop};
    if (Prepared* prepared = Prepare(clip)) {
        // A stream nobody owns is the tail of a track that has ended in game time; the next track takes it.
        if (prepared->music != nullptr && (Mix_PlayingMusic() == 0 || g_streamOwner == 0)) {
            StartOnStream(voice, prepared->music);
        }
        // Reached when the clip is not streamed, or the stream is taken or would not start. In a
        // cross-fade of two long tracks the first keeps the stream, and the second is decoded in
        // full and plays on a channel.
        if (voice.output == Output::Silent && DecodeInto(*prepared)) {
            StartOnChannel(voice, prepared->chunk);
        }
    }
    // Added even without an output, so that IsPlaying and PlaybackTime work for a sound nobody
    // hears.
    _voices.push_back(voice);
    return voice.id;
}

void AudioSystem::StartOnChannel(Voice& voice, Mix_Chunk* chunk)
{
    // Takes the first idle channel. When all are busy the voice stays silent and no other sound is
    // cut off.
    for (int channel = 0; channel < static_cast<int>(g_channelOwners.size()); ++channel) {
        if (Mix_Playing(channel) != 0) {
            continue;
        }
        // Level first, so that the first samples are already heard at the voice's volume.
        Mix_Volume(channel, MixerVolume(voice.volume));
        // The count is of extra repeats: -1 repeats without end, 0 plays once.
        if (Mix_PlayChannel(channel, chunk, voice.loop ? -1 : 0) == channel) {
            voice.output = Output::Channel;
            voice.channel = channel;
            // Overwrites any earlier owner, which from now on fails OwnsOutput and cannot touch
            // this channel.
            g_channelOwners[static_cast<std::size_t>(channel)] = voice.id;
        }
        return;
    }
}

void AudioSystem::StartOnStream(Voice& voice, Mix_Music* music)
{
    Mix_VolumeMusic(MixerVolume(voice.volume));
    if (Mix_PlayMusic(music, voice.loop ? -1 : 0) == 0) {
        voice.output = Output::Stream;
        g_streamOwner = voice.id;
    }
}

// The pointer goes into `_voices`, so it must not be kept across a Play, Stop or BeginFrame, which
// add or erase elements.
AudioSystem::Voice* AudioSystem::FindVoice(VoiceId id)
{
    auto it = std::find_if(_voices.begin(), _voices.end(), [id](const Voice& v) { return v.id == id; });
    return it != _voices.end() ? &*it : nullptr;
}

const AudioSystem::Voice* AudioSystem::FindVoice(VoiceId id) const
{
    auto it = std::find_if(_voices.begin(), _voices.end(), [id](const Voice& v) { return v.id == id; });
    return it != _voices.end() ? &*it : nullptr;
}

// A voice's own record of its output can be out of date. If voice 5 ran out on channel 2 and voice
// 9 then started there, voice 5 still says channel 2 but the table says 9, so stopping 5 leaves 9
// playing.
bool AudioSystem::OwnsOutput(const Voice& voice) const
{
    if (!_deviceOpen) {
        return false;
    }
    switch (voice.output) {
    case Output::Channel:
        return voice.channel >= 0 && static_cast<std::size_t>(voice.channel) < g_channelOwners.size() &&
               g_channelOwners[static_cast<std::size_t>(voice.channel)] == voice.id;
    case Output::Stream:
        return g_streamOwner == voice.id;
    case Output::Silent:
        break;
    }
    return false;
}

// Without `halt` the sound plays out unowned: a new track may then take over the stream at once,
// while a channel is reused only after the mixer reports it idle.
void AudioSystem::ReleaseOutput(Voice& voice, bool halt)
{
    if (OwnsOutput(voice)) {
        if (voice.output == Output::Stream) {
            if (halt) {
                Mix_HaltMusic();
            }
            g_streamOwner = 0;
        } else {
            if (halt) {
                Mix_HaltChannel(voice.channel);
            }
            g_channelOwners[static_cast<std::size_t>(voice.channel)] = 0;
        }
    }
    // Done also for a voice that had lost its output, so that it no longer refers to it.
    voice.output = Output::Silent;
    voice.channel = -1;
}

void AudioSystem::Stop(VoiceId id)
{
    auto it = std::find_if(_voices.begin(), _voices.end(), [id](const Voice& v) { return v.id == id; });
    if (it == _voices.end()) {
        return;
    }
    ReleaseOutput(*it, true);
    _voices.erase(it);
}

void AudioSystem::SetVolume(VoiceId id, float volume)
{
    Voice* voice = FindVoice(id);
    if (voice == nullptr) {
        return;
    }
    // Stored before the ownership check, so a silent voice remembers its level too.
    voice->volume = ClampVolume(volume);
    if (!OwnsOutput(*voice)) {
        return;
    }
    if (voice->output == Output::Stream) {
        Mix_VolumeMusic(MixerVolume(voice->volume));
    } else {
        Mix_Volume(voice->channel, MixerVolume(voice->volume));
    }
}

// Goes by the system's own clock: a voice without an output counts as playing until its clip's
// length has passed. IsAudible asks the mixer instead.
bool AudioSystem::IsPlaying(VoiceId id) const { return id != 0 && FindVoice(id) != nullptr; }

bool AudioSystem::IsAudible(VoiceId id) const
{
    const Voice* voice = FindVoice(id);
    if (voice == nullptr || !OwnsOutput(*voice)) {
        return false;
    }
    return voice->output == Output::Stream ? Mix_PlayingMusic() != 0 : Mix_Playing(voice->channel) != 0;
}

float AudioSystem::AudibleVolume(VoiceId id) const
{
    if (!IsAudible(id)) {
        return 0.0f;
    }
    const Voice* voice = FindVoice(id);
    // Passing -1 reads the level without changing it. The result is in mixer steps and may differ
    // slightly from the volume that was set.
    return FromMixerVolume(voice->output == Output::Stream ? Mix_VolumeMusic(-1) : Mix_Volume(voice->channel, -1));
}

double AudioSystem::PlaybackTime(VoiceId id) const
{
    const Voice* voice = FindVoice(id);
    return voice != nullptr ? voice->elapsed : 0.0;
}

void AudioSystem::BeginFrame(Runtime& runtime)
{
    // Sound runs on in real time whatever the game's time scale is.
    const double delta = std::max(0.0f, runtime.GetTime().unscaledDeltaTime);
    for (Voice& voice : _voices) {
        voice.elapsed += delta;
        const double length = voice.clip->Length();
        if (voice.loop) {
            // A looping clip of length 0 is left to count up, since fmod by 0 gives NaN. Otherwise
            // the overshoot carries into the next pass: 1.9 s plus 0.3 s in a 2 s clip gives 0.2
            // s.
            if (length > 0) {
                voice.elapsed = std::fmod(voice.elapsed, length);
            }
        } else if (voice.elapsed >= length) {
            // The device may still be mixing the last milliseconds; let it finish them.
            ReleaseOutput(voice, false);
            // Only marked here, because erasing inside the loop would invalidate its iterators;
            // the marked voices are removed together afterwards.
            voice.id = 0;
        }
    }
    std::erase_if(_voices, [](const Voice& v) { return v.id == 0; });
}

} // namespace Engine::Audio
