/*
 * Plays music and effects from clips that Deserialize loads and Init arranges by sound id.
 * Deserialize only notes the fatal template problems and Init throws them, so Init has to come
 * after it and before any playing. Music runs through one source, steered by the music switch and
 * by a fade in two steps: _musicFade holds the running step and _pendingMusic the id waiting for
 * the silent moment between them. One-shot effects read the sound switch at each call and leave
 * the music source alone.
 */
#include "app/services/SoundsManager.hpp"

#include "app/services/StartupError.hpp"
#include "engine/audio/AudioSystem.hpp"
#include "engine/runtime/Console.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/runtime/TemplateFields.hpp"
#include "game/board/GameModelService.hpp"

#include <fmt/format.h>

SoundsManager* SoundsManager::_i = nullptr;

namespace {

constexpr double kFadeSeconds = 0.5;

/// A sound id of the template, spelled as SoundTypeName gives it (or given by its number).
struct TemplateSoundId {
    SoundType value = SoundType::UIButtonClick;
};

// Found by the record mapping through argument-dependent look-up, like the mapping of a record.
void ReadValue(const nlohmann::json& json, TemplateSoundId& out)
{
    if (json.is_string()) {
        auto parsed = SoundTypeFromName(json.get<std::string>());
        if (!parsed) {
            throw Engine::Json::FieldError("", "unknown sound id " + json.dump());
        }
        out.value = *parsed;
        return;
    }
    // Accepts 0 to 12. The range is tested as long long because narrowing first could turn a large
    // number into a valid id: 4294967298 would become 2.
    if (json.is_number_integer() && json.get<long long>() >= 0 && json.get<long long>() < SoundTypeCount) {
        out.value = static_cast<SoundType>(json.get<int>());
        return;
    }
    throw Engine::Json::FieldError("", "expected a sound id such as \"UIButtonClick\", found " + json.dump());
}

/// One entry of "_soundDatas": the clips are resource names until the audio system has loaded them.
struct TemplateSoundData {
    // Optional, so that an entry without a type can be told from one that names the default id.
    std::optional<TemplateSoundId> type;
    std::vector<std::string> _clips;
};
ENGINE_JSON_RECORD(TemplateSoundData, type, _clips)

SoundsManager::Clip LoadClip(Engine::Runtime& runtime, const std::string& name, std::string& problem)
{
    // Where an audio system exists its answer is final: a failed load does not go on to the file
    // reading below.
    if (auto* audio = Engine::Audio::AudioSystem::Find(runtime)) {
        if (auto clip = audio->LoadClip(name)) {
            return clip;
        }
        problem = "the audio clip \"" + name + "\" cannot be loaded";
        return nullptr;
    }
    // Without an audio system (tools, tests of the game's logic) the clips are still read, so that the sound
    // data is checked the same way.
    auto path = runtime.GetResources().Find(name, Engine::ResourceKind::Audio);
    if (!path) {
        problem = "the audio clip \"" + name + "\" does not exist";
        return nullptr;
    }
    std::string error;
    auto clip = Engine::Audio::AudioClip::FromFile(*path, name, error);
    if (!clip) {
        problem = "the audio clip \"" + name + "\" cannot be read: " + error;
    }
    return clip;
}

} // namespace

SoundsManager::~SoundsManager()
{
    // Another manager may have become the instance through its own Init, and that one must stay.
    if (_i == this) {
        _i = nullptr;
    }
}

void SoundsManager::Deserialize(const Engine::TemplateFields& fields)
{
    _musicSource = fields.ComponentAt<Engine::Audio::AudioSource>("_musicSource");
    fields.Read("_musicVolume", _musicVolume);
    std::vector<TemplateSoundData> entries;
    try {
        Engine::Json::ReadField(fields.Json(), "_soundDatas", entries);
    } catch (const Engine::Json::FieldError& error) {
        // A sound list that does not fit is a start-up error (raised by Init), not a console line.
        _templateProblems.push_back(error.Path() + ": " + error.Problem());
        return;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::string where = fmt::format("_soundDatas[{}]", i);
        if (!entries[i].type) {
            _templateProblems.push_back(where + ".type: missing; expected a sound id such as \"UIButtonClick\"");
            // Later entries are not read, since Init will throw for this one anyway.
            return;
        }
        SoundData data;
        data.type = entries[i].type->value;
        for (std::size_t c = 0; c < entries[i]._clips.size(); ++c) {
            std::string problem;
            if (Clip clip = LoadClip(fields.GetRuntime(), entries[i]._clips[c], problem)) {
                data._clips.push_back(std::move(clip));
            } else {
                // A failed clip is left out but its entry is kept. Of two clips with one bad, the
                // id plays the other; with both bad, it enters the map with an empty list.
                fields.Report(fmt::format("{}._clips[{}]", where, c), problem);
            }
        }
        _soundDatas.push_back(std::move(data));
    }
}

void SoundsManager::Init(GameModelService* modelService)
{
    if (modelService == nullptr) {
        throw std::invalid_argument("SoundsManager.Init needs the progress store (modelService)");
    }
    // The template is checked first, so that a manager that cannot start never becomes the instance.
    if (!_templateProblems.empty()) {
        throw StartupError("the \"SoundsManager\" template is wrong: " + _templateProblems.front());
    }
    if (!_musicSource) {
        throw StartupError("the \"SoundsManager\" template sets no \"_musicSource\" with an AudioSource");
    }
    // A second Init would otherwise find its own earlier entries and report every id as given
    // twice.
    _soundMap.clear();
    for (const SoundData& data : _soundDatas) {
        if (!_soundMap.emplace(data.type, data._clips).second) {
            throw StartupError(fmt::format("the \"SoundsManager\" template gives the sound id {} twice",
                                           SoundTypeName(data.type)));
        }
    }
    GetRuntime().DontDestroyOnLoad(GetGameObject());
    _i = this;
    for (int i = 0; i < SoundTypeCount; ++i) {
        auto type = static_cast<SoundType>(i);
        // Catches ids the template omits as well as those whose clips all failed to load; neither
        // stops the start.
        if (ClipsOf(type).empty()) {
            Engine::Console::LogError(fmt::format("SoundsManager: sound id {} has no clip and stays silent",
                                                  SoundTypeName(type)));
        }
    }

    // Set before the handler is called below, which returns early without a store.
    _modelService = Engine::RefTo(*modelService);
    _musicChanged = modelService->MusicChangedState.Subscribe([this] { MusicStateChangedHandler(); });
    MusicStateChangedHandler();
}

const std::vector<SoundsManager::Clip>& SoundsManager::ClipsOf(SoundType type) const
{
    // Static, so that the returned reference stays valid after the call when the id is not in the
    // map.
    static const std::vector<Clip> none;
    auto it = _soundMap.find(type);
    return it != _soundMap.end() ? it->second : none;
}

SoundsManager::Clip SoundsManager::RandomClip(SoundType type)
{
    const std::vector<Clip>& clips = ClipsOf(type);
    // Stops before an index is drawn from an empty list; callers receive a null clip.
    if (clips.empty()) {
        Engine::Console::LogError(fmt::format("SoundsManager: sound id {} has no clip to play", SoundTypeName(type)));
        return nullptr;
    }
    return clips[static_cast<std::size_t>(GetRuntime().GetRandom().Range(static_cast<int>(clips.size())))];
}

void SoundsManager::MusicStateChangedHandler()
{
    Engine::Audio::AudioSource* source = _musicSource.Get();
    GameModelService* model = _modelService.Get();
    if (source == nullptr || model == nullptr) {
        return;
    }
    // A fade in flight would otherwise carry on against the switch (a fade up with music just turned off).
    StopMusicFade(true);
    bool on = model->Music();
    // Turning music off only mutes the source; it is not stopped here.
    source->SetVolume(on ? _musicVolume : 0.0f);
    if (on) {
        source->Play();
    }
}

void SoundsManager::StopMusicFade(bool applyPendingSwitch)
{
    if (_musicFade) {
        _musicFade->Kill();
        _musicFade.reset();
    }
    // A pending id means the fade down has not finished, so the source still holds the old clip.
    if (applyPendingSwitch && _pendingMusic) {
        if (auto* source = _musicSource.Get()) {
            source->SetClip(RandomClip(*_pendingMusic));
        }
    }
    // Cleared in both cases, so that an abandoned request cannot be picked up by a later fade.
    _pendingMusic.reset();
}

void SoundsManager::PlayMusic(SoundType type)
{
    Engine::Audio::AudioSource* source = _musicSource.Get();
    GameModelService* model = _modelService.Get();
    if (source == nullptr || model == nullptr) {
        Engine::Console::LogWarning("SoundsManager: music cannot play before Init");
        return;
    }
    // The newest request wins over a cross-fade still under way.
    StopMusicFade(false);
    if (!model->Music()) {
        // The clip is neither started nor made audible here; MusicStateChangedHandler does both
        // when music is turned on.
        source->SetClip(RandomClip(type));
        return;
    }
    _pendingMusic = type;
    _musicFade = source->TweenVolume(0.0f, kFadeSeconds);
    // The callback holds a reference instead of this, so it can notice that the manager has gone
    // before the fade ended.
    Engine::Ref<SoundsManager> self = Engine::RefTo(*this);
    _musicFade->OnComplete([self] {
        SoundsManager* manager = self.Get();
        Engine::Audio::AudioSource* music = manager != nullptr ? manager->_musicSource.Get() : nullptr;
        if (music == nullptr || !manager->_pendingMusic) {
            return;
        }
        SoundType next = *manager->_pendingMusic;
        // From here on the track counts as switched. Left set, a change of the music switch during
        // the fade up would draw a random clip again and could replace the one just started.
        manager->_pendingMusic.reset();
        music->SetClip(manager->RandomClip(next));
        music->Play();
        // Replaces the finished first step, so that StopMusicFade can also end the fade up.
        manager->_musicFade = music->TweenVolume(manager->_musicVolume, kFadeSeconds);
    });
}

void SoundsManager::PlaySoundEvent(SoundType type)
{
    GameModelService* model = _modelService.Get();
    if (model == nullptr || !model->Sound()) {
        return;
    }
    // Drawn before the audio system is looked up, so an id without clips is logged even where
    // there is no audio.
    Clip clip = RandomClip(type);
    if (auto* audio = Engine::Audio::AudioSystem::Find(GetRuntime()); audio != nullptr && clip) {
        audio->PlayOneShot(clip, 1.0f);
    }
}

Engine::Ref<Engine::Audio::AudioSource> SoundsManager::PlaySoundEventWithLoop(SoundType type)
{
    Engine::GameObject& object = *GetRuntime().CreateObject(std::string(SoundTypeName(type)));
    auto& source = object.AddComponent<Engine::Audio::AudioSource>();
    source.SetClip(RandomClip(type));
    source.SetLoop(true);
    // A missing store, as before Init, counts as sound off. The switch is read once, and this
    // method sets up nothing to follow later changes.
    GameModelService* model = _modelService.Get();
    if (model != nullptr && model->Sound()) {
        source.Play();
    } else {
        source.SetVolume(0.0f);
        source.Stop();
    }
    return Engine::RefTo(source);
}

void SoundsManager::PlaySoundEventStatic(SoundType type)
{
    if (_i == nullptr) {
        Engine::Console::LogWarning(fmt::format("SoundsManager is not initialised: sound {} is not played",
                                                SoundTypeName(type)));
        return;
    }
    _i->PlaySoundEvent(type);
}

void SoundsManager::OnDestroy()
{
    // The subscription goes first, as its handler uses the store and the fade released below.
    // PlayMusic and PlaySoundEvent find no store afterwards and do nothing audible.
    _musicChanged.Reset();
    _modelService = {};
    StopMusicFade(false);
    if (_i == this) {
        _i = nullptr;
    }
}
