// The sound template: the input is parsed as the "SoundsManager" template, instantiated in a runtime
// without audio device over a scratch asset root that holds a short WAV clip under every name the shipped
// template uses, and the manager it holds is started over a progress store, played and destroyed.
//
// Properties: a manager that refuses its template raises StartupError and never becomes the instance; one
// that starts is the instance, has its music source, hands out only clips that exist, plays and cross-fades
// without error, and stops being the instance when destroyed.

#include "app/scenes/GameScenes.hpp"
#include "app/services/SoundsManager.hpp"
#include "app/services/StartupError.hpp"
#include "common/ConsoleRecorder.hpp"
#include "common/FuzzCheck.hpp"
#include "common/ScratchDir.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/JsonRecord.hpp"
#include "engine/runtime/ObjectTemplate.hpp"
#include "engine/runtime/Runtime.hpp"
#include "game/board/GameModelService.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace {

/// A mono 8 kHz, 16-bit PCM WAV of 800 silent frames (0.1 s).
std::string ShortWave()
{
    auto u32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 24)};
    };
    auto u16 = [](std::uint16_t v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; };
    const std::uint32_t dataBytes = 1600;
    return "RIFF" + u32(36 + dataBytes) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(1) + u32(8000) + u32(16000) +
           u16(2) + u16(16) + "data" + u32(dataBytes) + std::string(dataBytes, '\0');
}

struct World {
    World()
    {
        const std::filesystem::path audio = Fuzz::ScratchDir() / "sound-assets" / "audio";
        std::filesystem::create_directories(audio);
        for (const char* name : {"ui_click", "ui_window_open", "ui_window_close", "game_win", "game_lose",
                                 "game_win_units", "game_lose_units", "fence_start", "fence_finish",
                                 "fence_draw_loop", "bush_open", "music_lobby", "music_game"}) {
            Fuzz::WriteFile(audio / (std::string(name) + ".wav"), ShortWave());
        }
        // The progress store saves at every switch: its data dir sits in the scratch folder.
        Engine::RuntimeSettings settings{.assetRoots = {Fuzz::ScratchDir() / "sound-assets"},
                                         .dataDir = Fuzz::ScratchDir() / "sound-data",
                                         .seed = 1};
        runtime = std::make_unique<Engine::Runtime>(settings);
        RegisterGameComponents(*runtime);
        model = &runtime->CreateObject("GameModelService")->AddComponent<GameModelService>();
        model->Init(runtime->Prefs());
    }

    Fuzz::ConsoleRecorder console;
    std::unique_ptr<Engine::Runtime> runtime;
    GameModelService* model = nullptr;
};

World& TheWorld()
{
    static World world;
    return world;
}

void Play(World& world, SoundsManager& manager)
{
    Engine::Runtime& runtime = *world.runtime;
    FUZZ_CHECK(SoundsManager::Instance() == &manager, "a started manager is not the instance");
    FUZZ_CHECK(manager.MusicSource() != nullptr, "a started manager has no music source");
    for (int i = 0; i < SoundTypeCount; ++i) {
        for (const auto& clip : manager.ClipsOf(static_cast<SoundType>(i))) {
            FUZZ_CHECK(clip != nullptr, "a sound id holds an empty clip");
        }
    }
    manager.PlayMusic(SoundType::LobbyMusic);
    manager.PlaySoundEvent(SoundType::UIButtonClick);
    Engine::Ref<Engine::Audio::AudioSource> loop = manager.PlaySoundEventWithLoop(SoundType::Game_Fence_DrawProcess);
    world.model->Music(false);
    world.model->Music(true);
    manager.PlayMusic(SoundType::GameMusic);
    for (int frame = 0; frame < 40; ++frame) {
        runtime.Step(1.0 / 60.0);
    }
    if (auto* source = loop.Get()) {
        runtime.Destroy(source->GetGameObject());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    World& world = TheWorld();
    world.console.Clear();
    std::shared_ptr<Engine::ObjectTemplate> parsed;
    try {
        parsed = std::make_shared<Engine::ObjectTemplate>(
            Engine::ObjectTemplate::Parse(std::string(reinterpret_cast<const char*>(data), size), "SoundsManager"));
    } catch (const Engine::Json::JsonError&) {
        return 0;
    }
    Engine::Runtime& runtime = *world.runtime;
    Engine::ObjectRef root = runtime.Instantiate(*parsed);
    FUZZ_CHECK(root, "a parsed template made no object");
    Engine::Ref<SoundsManager> kept;
    if (auto* manager = root->GetComponentInChildren<SoundsManager>()) {
        kept = Engine::RefTo(*manager);
        bool started = true;
        try {
            manager->Init(world.model);
        } catch (const StartupError&) {
            started = false;
            FUZZ_CHECK(SoundsManager::Instance() == nullptr, "a manager that refused its template is the instance");
        }
        if (started) {
            Play(world, *manager);
        }
    }
    // A started manager keeps its object across scene loads, detached from the instance when it was a child.
    if (auto* manager = kept.Get()) {
        runtime.Destroy(manager->GetGameObject());
    }
    if (root) {
        runtime.Destroy(*root);
    }
    runtime.Step(1.0 / 60.0);
    FUZZ_CHECK(SoundsManager::Instance() == nullptr, "a destroyed manager is still the instance");
    return 0;
}
