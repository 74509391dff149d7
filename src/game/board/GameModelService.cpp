/*
 * Loads the player's progress and switches from a preferences store into fields and answers reads
 * from those fields alone. A setter updates its field first and then passes the value to Write,
 * which stores and saves it. One of the Init overloads has to run before the setters: it selects
 * the store that Write uses and replaces whatever the fields held.
 */
#include "game/board/GameModelService.hpp"

#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/Preferences.hpp"
#include "engine/runtime/Runtime.hpp"

namespace {

constexpr const char* CurLevelIdxKey = "CurLevelIdx";
constexpr const char* LevelIdxToPlayKey = "LevelIdxToPlay";
constexpr const char* SoundKey = "Sound";
constexpr const char* MusicKey = "Music";
constexpr const char* VibroKey = "Vibro";
constexpr const char* FinalLevelWonIdxKey = "FinalLevelWonIdx";

// A key that was never stored reads as 1, so the switch starts on.
bool ReadSwitch(const Engine::Preferences& preferences, const char* key)
{
    return preferences.GetInt(key, 1) == 1;
}

} // namespace

void GameModelService::Init(RemoteConfigsService* configsService)
{
    (void)configsService;
    Init(GetRuntime().Prefs());
    GetRuntime().DontDestroyOnLoad(GetGameObject());
}

void GameModelService::Init(Engine::Preferences& preferences)
{
    // Kept as a plain pointer and not owned: the store has to outlive the last setter call.
    _preferences = &preferences;
    _curLevelIdx = preferences.GetInt(CurLevelIdxKey, 0);
    _levelIdxToPlay = preferences.GetInt(LevelIdxToPlayKey, 0);
    _sound = ReadSwitch(preferences, SoundKey);
    _music = ReadSwitch(preferences, MusicKey);
    _vibro = ReadSwitch(preferences, VibroKey);
    // The default is -1 because 0 is itself a level index.
    _finalLevelWonIdx = preferences.GetInt(FinalLevelWonIdxKey, -1);
}

void GameModelService::CurLevelIdx(int value)
{
    _curLevelIdx = value;
    Write(CurLevelIdxKey, value);
}

void GameModelService::LevelIdxToPlay(int value)
{
    _levelIdxToPlay = value;
    Write(LevelIdxToPlayKey, value);
}

void GameModelService::Sound(bool value)
{
    _sound = value;
    Write(SoundKey, value ? 1 : 0);
}

void GameModelService::Music(bool value)
{
    _music = value;
    Write(MusicKey, value ? 1 : 0);
    // Raised last, so a handler that reads Music() gets the new value.
    MusicChangedState.Raise();
}

void GameModelService::Vibro(bool value)
{
    _vibro = value;
    Write(VibroKey, value ? 1 : 0);
}

void GameModelService::FinalLevelWonIdx(int value)
{
    _finalLevelWonIdx = value;
    Write(FinalLevelWonIdxKey, value);
}

void GameModelService::Write(const char* key, int value)
{
    // Before Init there is no store to write to; the value lives in the field only.
    if (_preferences == nullptr) {
        return;
    }
    _preferences->SetInt(key, value);
    _preferences->Save();
}
