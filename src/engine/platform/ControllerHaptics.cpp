/*
 * Plays a haptic pattern as a rumble on the attached game controllers through SDL. Play starts
 * SDL's controller subsystem when first needed, brings the set of open controllers up to date, and
 * then rumbles each one that can. Close undoes all of this and is reached from both Shutdown and
 * the destructor.
 */
#include "engine/platform/ControllerHaptics.hpp"

#include "engine/runtime/Console.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace Engine::Platform {

namespace {

// Clamping first keeps a strength outside 0..1 from wrapping in 16 bits. A strength of 0.45 gives
// 0.45 * 65535 = 29490.75, rounded to 29491.
Uint16 MotorStrength(float strength)
{
    return static_cast<Uint16>(std::lround(std::clamp(strength, 0.0f, 1.0f) * 0xFFFF));
}

} // namespace

// Keyed by joystick instance ID, which stays with a device while it is connected. Being defined
// here, it keeps SDL types out of the header.
struct ControllerHaptics::Controllers {
    std::map<SDL_JoystickID, SDL_GameController*> open;
};

Rumble RumbleFor(HapticPattern pattern)
{
    switch (pattern) {
    case HapticPattern::MediumImpact:
        // Controller motors need some tens of milliseconds to spin up; shorter pulses are not felt.
        return {0.45f, 0.65f, 40};
    }
    return {};
}

ControllerHaptics::ControllerHaptics() : _controllers(std::make_unique<Controllers>()) {}

ControllerHaptics::~ControllerHaptics() { Close(); }

void ControllerHaptics::Shutdown(Runtime& runtime)
{
    (void)runtime;
    Close();
}

// Controllers are closed before their subsystem is quit. The emptied map and the cleared flag let
// the destructor call this again after Shutdown without closing or quitting anything twice.
void ControllerHaptics::Close()
{
    for (auto& [id, controller] : _controllers->open) {
        SDL_GameControllerClose(controller);
    }
    _controllers->open.clear();
    if (_started) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        _started = false;
    }
}

void ControllerHaptics::Play(HapticPattern pattern)
{
    _lastRumbled = 0;
    // A failed start is remembered in _unavailable, so it is tried and logged once and not on
    // every pattern.
    if (!_started && !_unavailable) {
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
            _started = true;
        } else {
            _unavailable = true;
            Console::Log(std::string("Haptics: game controllers are unavailable (") + SDL_GetError() + ")");
        }
    }
    if (_started) {
        // Picks up controllers plugged in or pulled since events were last pumped.
        SDL_GameControllerUpdate();
        auto& open = _controllers->open;
        // The iterator moves on only past a kept controller; erase already returns the next one.
        for (auto it = open.begin(); it != open.end();) {
            if (SDL_GameControllerGetAttached(it->second) == SDL_TRUE) {
                ++it;
            } else {
                SDL_GameControllerClose(it->second);
                it = open.erase(it);
            }
        }
        for (int i = 0, count = SDL_NumJoysticks(); i < count; ++i) {
            // The index i is just a position in the current device list and can shift as devices
            // come and go, so the instance ID decides whether this controller is already open.
            const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
            if (SDL_IsGameController(i) == SDL_TRUE && open.count(id) == 0) {
                if (SDL_GameController* controller = SDL_GameControllerOpen(i)) {
                    open.emplace(id, controller);
                }
            }
        }
        const Rumble rumble = RumbleFor(pattern);
        for (auto& [id, controller] : open) {
            // Only a controller that accepts the rumble is counted. The count also stays 0 when
            // the subsystem did not start, and the console line below then stands in for the
            // rumble.
            if (SDL_GameControllerHasRumble(controller) == SDL_TRUE &&
                SDL_GameControllerRumble(controller, MotorStrength(rumble.lowFrequency),
                                         MotorStrength(rumble.highFrequency), rumble.milliseconds) == 0) {
                ++_lastRumbled;
            }
        }
    }
    if (_lastRumbled == 0) {
        Console::Log("Haptics: " + std::string(HapticPatternName(pattern)) + " (no game controller with rumble)");
    }
}

} // namespace Engine::Platform
