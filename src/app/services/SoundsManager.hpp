#pragma once

#include "app/services/SoundType.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/runtime/Component.hpp"
#include "engine/runtime/Event.hpp"
#include "engine/runtime/Object.hpp"
#include "engine/runtime/Tween.hpp"

#include <map>
#include <memory>
#include <string>
#include <vector>

class GameModelService;

/// Plays the game's music and sound effects, following the player's sound and music switches. Made from the
/// "SoundsManager" template, which sets the music source and the clips of every sound id:
///   {"type": "SoundsManager", "_musicSource": "Music", "_musicVolume": 0.3,
///    "_soundDatas": [{"type": "LobbyMusic", "_clips": ["audio/music_lobby"]}, ...]}
/// Sound ids are spelled as SoundTypeName gives them (or given by number).
class SoundsManager : public Engine::Component {
public:
    using Clip = std::shared_ptr<const Engine::Audio::AudioClip>;

    struct SoundData {
        SoundType type = SoundType::UIButtonClick;
        std::vector<Clip> _clips;
    };

    ~SoundsManager() override;

    /// Keeps the manager across scene loads, makes it the instance, builds the clip map and follows the music
    /// switch (of this store only, when called again). Raises StartupError when the template gives a sound id
    /// twice, has a sound list that does not fit (the message names the field, as "_soundDatas[2].type") or
    /// sets no music source. A clip that cannot be loaded is a console error; its id plays its other clips.
    void Init(GameModelService* modelService);

    /// Cross-fades to a clip of the sound id (0.5 s down, 0.5 s up); with music off only the clip changes.
    void PlayMusic(SoundType type);
    /// A one-shot effect, when sound is on.
    void PlaySoundEvent(SoundType type);
    /// A new looping source on a new object named after the id (silent and stopped when sound is off). The
    /// caller owns it: destroying its object ends the sound.
    Engine::Ref<Engine::Audio::AudioSource> PlaySoundEventWithLoop(SoundType type);
    /// PlaySoundEvent on the instance; only a console warning before the bootstrap has made one.
    static void PlaySoundEventStatic(SoundType type);
    void MusicStateChangedHandler();

    static SoundsManager* Instance() { return _i; }
    Engine::Audio::AudioSource* MusicSource() const { return _musicSource.Get(); }
    float MusicVolume() const { return _musicVolume; }
    /// The clips of a sound id after Init; empty for an id without clips.
    const std::vector<Clip>& ClipsOf(SoundType type) const;

    void Deserialize(const Engine::TemplateFields& fields) override;
    void OnDestroy() override;

    std::vector<SoundData> _soundDatas;

private:
    Clip RandomClip(SoundType type);
    /// Ends a running volume fade; a switch of track it was leading up to happens at once when asked to.
    void StopMusicFade(bool applyPendingSwitch);

    Engine::Ref<Engine::Audio::AudioSource> _musicSource;
    std::map<SoundType, std::vector<Clip>> _soundMap;
    Engine::Ref<GameModelService> _modelService;
    Engine::Subscription _musicChanged;
    float _musicVolume = 0.3f;
    Engine::TweenHandle _musicFade;
    std::optional<SoundType> _pendingMusic;
    std::vector<std::string> _templateProblems;

    static SoundsManager* _i;
};
