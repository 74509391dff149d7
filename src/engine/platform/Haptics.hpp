#pragma once

#include "engine/runtime/RuntimeSystem.hpp"

#include <string_view>

namespace Engine {
class Runtime;
}

namespace Engine::Platform {

enum class HapticPattern {
    MediumImpact,  ///< one firm, short knock
};

std::string_view HapticPatternName(HapticPattern pattern);

/// Plays haptic patterns on whatever the device offers. It runs as a runtime system, so the game reaches it
/// with Runtime::GetSystem<Haptics>() and a test puts a recording one in its place.
class Haptics : public RuntimeSystem {
public:
    virtual void Play(HapticPattern pattern) = 0;
};

/// Plays a pattern through the runtime's haptics system; without one, only a console line tells of it.
void PlayHaptic(Runtime& runtime, HapticPattern pattern);

} // namespace Engine::Platform
