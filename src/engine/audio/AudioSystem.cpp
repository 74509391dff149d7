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
// channel remembers the voice that last started on it so that a voice never stops or re-levels a channel
// that has since been given to another sound.
std::vector<VoiceId> g_channelOwners;
VoiceId g_lastVoice = 0;

int MixerVolume(float volume) { return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }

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
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, _settings.driver.c_str(), SDL_HINT_OVERRIDE);
    }
    QuietAlsaErrors quiet;
    const int started = SDL_InitSubSystem(SDL_INIT_AUDIO);
    if (!_settings.driver.empty()) {
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    }
    if (started != 0) {
        Console::LogWarning(std::string("Audio: no sound device (") + SDL_GetError() + "); sounds stay silent");
        return;
    }
    _subsystemStarted = true;
    if (Mix_OpenAudio(_settings.frequency, MIX_DEFAULT_FORMAT, _settings.outputChannels, _settings.chunkSize) != 0) {
        Console::LogWarning(std::string("Audio: the sound device cannot be opened (") + Mix_GetError() +
                            "); sounds stay silent");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        _subsystemStarted = false;
        return;
    }
    const int channels = Mix_AllocateChannels(std::max(1, _settings.mixingChannels));
    g_channelOwners.resize(static_cast<std::size_t>(channels), 0);
    _deviceOpen = true;
}

void AudioSystem::CloseDevice()
{
    QuietAlsaErrors quiet;
    for (Voice& voice : _voices) {
        ReleaseChannel(voice, true);
    }
    if (_deviceOpen) {
        // Freeing a chunk halts the channels still playing it.
        for (auto& [clip, entry] : _chunks) {
            Mix_FreeChunk(entry.second);
        }
        Mix_CloseAudio();
        _deviceOpen = false;
    }
    _chunks.clear();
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
    if (auto it = _clips.find(key); it != _clips.end()) {
        return it->second;
    }
    std::string error;
    std::shared_ptr<const AudioClip> clip = AudioClip::FromFile(*path, std::string(name), error);
    if (!clip) {
        Console::LogWarning("Audio: the clip \"" + std::string(name) + "\" cannot be read: " + error);
        return nullptr;
    }
    if (_deviceOpen && ChunkFor(clip) == nullptr) {
        Console::LogWarning("Audio: the clip \"" + std::string(name) + "\" cannot be decoded: " + Mix_GetError());
        return nullptr;
    }
    _clips.emplace(key, clip);
    return clip;
}

Mix_Chunk* AudioSystem::ChunkFor(const std::shared_ptr<const AudioClip>& clip)
{
    if (!_deviceOpen || !clip) {
        return nullptr;
    }
    if (auto it = _chunks.find(clip.get()); it != _chunks.end()) {
        return it->second.second;
    }
    Mix_Chunk* chunk = Mix_LoadWAV(clip->Path().string().c_str());
    if (chunk != nullptr) {
        _chunks.emplace(clip.get(), std::make_pair(clip, chunk));
    }
    return chunk;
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
    Voice voice{++g_lastVoice, clip, ClampVolume(volume), loop, 0.0, -1};
    if (Mix_Chunk* chunk = ChunkFor(clip)) {
        for (int channel = 0; channel < static_cast<int>(g_channelOwners.size()); ++channel) {
            if (Mix_Playing(channel) != 0) {
                continue;
            }
            // Level first, so that the first samples are already heard at the voice's volume.
            Mix_Volume(channel, MixerVolume(voice.volume));
            if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) == channel) {
                voice.channel = channel;
                g_channelOwners[static_cast<std::size_t>(channel)] = voice.id;
            }
            break;
        }
    }
    _voices.push_back(voice);
    return voice.id;
}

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

bool AudioSystem::OwnsChannel(const Voice& voice) const
{
    return _deviceOpen && voice.channel >= 0 && static_cast<std::size_t>(voice.channel) < g_channelOwners.size() &&
           g_channelOwners[static_cast<std::size_t>(voice.channel)] == voice.id;
}

void AudioSystem::ReleaseChannel(Voice& voice, bool halt)
{
    if (OwnsChannel(voice)) {
        if (halt) {
            Mix_HaltChannel(voice.channel);
        }
        g_channelOwners[static_cast<std::size_t>(voice.channel)] = 0;
    }
    voice.channel = -1;
}

void AudioSystem::Stop(VoiceId id)
{
    auto it = std::find_if(_voices.begin(), _voices.end(), [id](const Voice& v) { return v.id == id; });
    if (it == _voices.end()) {
        return;
    }
    ReleaseChannel(*it, true);
    _voices.erase(it);
}

void AudioSystem::SetVolume(VoiceId id, float volume)
{
    Voice* voice = FindVoice(id);
    if (voice == nullptr) {
        return;
    }
    voice->volume = ClampVolume(volume);
    if (OwnsChannel(*voice)) {
        Mix_Volume(voice->channel, MixerVolume(voice->volume));
    }
}

bool AudioSystem::IsPlaying(VoiceId id) const { return id != 0 && FindVoice(id) != nullptr; }

bool AudioSystem::IsAudible(VoiceId id) const
{
    const Voice* voice = FindVoice(id);
    return voice != nullptr && OwnsChannel(*voice) && Mix_Playing(voice->channel) != 0;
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
            if (length > 0) {
                voice.elapsed = std::fmod(voice.elapsed, length);
            }
        } else if (voice.elapsed >= length) {
            // The device may still be mixing the last milliseconds; let it finish them.
            ReleaseChannel(voice, false);
            voice.id = 0;
        }
    }
    std::erase_if(_voices, [](const Voice& v) { return v.id == 0; });
}

} // namespace Engine::Audio
