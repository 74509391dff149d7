#pragma once

#include "engine/audio/AudioComponents.hpp"
#include "engine/audio/AudioSystem.hpp"
#include "engine/audio/TestSounds.hpp"
#include "engine/runtime/Runtime.hpp"

#include "common/ConsoleCapture.hpp"
#include "common/TempDir.hpp"

#include <memory>
#include <string>

namespace AudioTest {

/// How the audio system meets the sound hardware: SDL's dummy driver (a device that plays to nowhere), no
/// device asked for, or a driver that does not exist (the open fails).
enum class DeviceMode { Dummy, None, FailedOpen };

inline std::string ModeName(DeviceMode mode)
{
    switch (mode) {
    case DeviceMode::Dummy:
        return "DummyDevice";
    case DeviceMode::None:
        return "NoDevice";
    case DeviceMode::FailedOpen:
        return "FailedOpen";
    }
    return "Unknown";
}

inline Engine::Audio::AudioSettings SettingsFor(DeviceMode mode)
{
    Engine::Audio::AudioSettings settings;
    switch (mode) {
    case DeviceMode::Dummy:
        settings.driver = "dummy";
        break;
    case DeviceMode::None:
        settings.openDevice = false;
        break;
    case DeviceMode::FailedOpen:
        settings.driver = "no-such-driver";
        break;
    }
    return settings;
}

/// Sound files under a temporary asset root, and a runtime with an audio system over them. Write the files
/// before Start: the resources index their roots when the runtime is made.
struct AudioWorld {
    TestCommon::TempDir assets;
    TestCommon::ConsoleCapture console;
    std::unique_ptr<Engine::Runtime> runtime;
    Engine::Audio::AudioSystem* audio = nullptr;

    void Start(DeviceMode mode)
    {
        runtime = std::make_unique<Engine::Runtime>(Engine::RuntimeSettings{.assetRoots = {assets.Path()}});
        Engine::Audio::RegisterComponents(runtime->Components());
        auto system = std::make_shared<Engine::Audio::AudioSystem>(*runtime, SettingsFor(mode));
        audio = system.get();
        runtime->AddSystem(system);
    }
    void WriteTone(const std::string& name, double seconds) { WriteFile(assets / (name + ".wav"), ToneWave(seconds)); }
    void WriteText(const std::string& relative, const std::string& text)
    {
        WriteFile(assets / relative, Bytes(text.begin(), text.end()));
    }
    bool Warned(const std::string& part) const
    {
        for (const std::string& text : console.Texts(Engine::LogType::Warning)) {
            if (text.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
};

} // namespace AudioTest
