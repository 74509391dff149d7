#pragma once

#include "engine/platform/Haptics.hpp"

#include <cstdint>
#include <memory>

namespace Engine::Platform {

/// Motor strengths (0..1) and length of the rumble that stands for a pattern on a game controller.
struct Rumble {
    float lowFrequency = 0;
    float highFrequency = 0;
    std::uint32_t milliseconds = 0;
};

/// The rumble used for each pattern.
Rumble RumbleFor(HapticPattern pattern);

/// Haptics of a desktop: a rumble on every connected game controller that has one. Where none has, a pattern
/// only writes a console line. SDL's controller support is started on the first pattern played.
class ControllerHaptics final : public Haptics {
public:
    ControllerHaptics();
    ~ControllerHaptics() override;
    ControllerHaptics(const ControllerHaptics&) = delete;
    ControllerHaptics& operator=(const ControllerHaptics&) = delete;

    void Play(HapticPattern pattern) override;
    void Shutdown(Runtime& runtime) override;

    /// How many controllers the last pattern rumbled.
    int LastRumbled() const { return _lastRumbled; }

private:
    struct Controllers;
    void Close();

    std::unique_ptr<Controllers> _controllers;
    bool _started = false;
    bool _unavailable = false;
    int _lastRumbled = 0;
};

} // namespace Engine::Platform
