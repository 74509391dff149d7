#pragma once

#include "engine/runtime/Component.hpp"
#include "engine/runtime/Event.hpp"

namespace Engine {
class Preferences;
}

class RemoteConfigsService;

/// The player's persistent state: furthest level, level to play next, the sound, music and vibration
/// switches, and whether the game has been played to its end. Every setter writes the preference and saves the store at once, even when the value is unchanged.
/// Switches are stored as 1 (on) or 0 (off) and read back as on only when the stored value is exactly 1.
/// The level indexes are kept as stored, even outside the level list (Utils::NearestValidLevelIdx gives the
/// level to use); only the setters write them.
class GameModelService : public Engine::Component {
public:
    /// Reads the stored values from the runtime's preferences and keeps this object across scene loads. The
    /// argument is not used.
    void Init(RemoteConfigsService* configsService);
    /// Reads the stored values from a given store and writes to it from then on (tools and tests).
    void Init(Engine::Preferences& preferences);

    int CurLevelIdx() const { return _curLevelIdx; }
    void CurLevelIdx(int value);
    int LevelIdxToPlay() const { return _levelIdxToPlay; }
    void LevelIdxToPlay(int value);
    bool Sound() const { return _sound; }
    void Sound(bool value);
    bool Music() const { return _music; }
    /// Also raises MusicChangedState, after the store has been saved.
    void Music(bool value);
    bool Vibro() const { return _vibro; }
    void Vibro(bool value);
    /// The global index of the level that was the game's last when the player won it ("FinalLevelWonIdx");
    /// -1 until then. Kept as an index, not a flag, so that levels added later make the game unfinished again.
    int FinalLevelWonIdx() const { return _finalLevelWonIdx; }
    void FinalLevelWonIdx(int value);

    /// Handlers may subscribe and unsubscribe from any thread; they run on the thread that sets Music (the
    /// main thread).
    Engine::Event<> MusicChangedState;

private:
    void Write(const char* key, int value);

    Engine::Preferences* _preferences = nullptr;
    int _curLevelIdx = 0;
    int _levelIdxToPlay = 0;
    bool _sound = true;
    bool _music = true;
    bool _vibro = true;
    int _finalLevelWonIdx = -1;
};
