/*
 * Names patterns for console lines and hands a pattern to the runtime's haptics system, or writes
 * a console line when the runtime has none.
 */
#include "engine/platform/Haptics.hpp"

#include "engine/runtime/Console.hpp"
#include "engine/runtime/Runtime.hpp"

#include <string>

namespace Engine::Platform {

std::string_view HapticPatternName(HapticPattern pattern)
{
    switch (pattern) {
    case HapticPattern::MediumImpact:
        return "medium impact";
    }
    // Reached only by a value outside the enum.
    return "unknown pattern";
}

void PlayHaptic(Runtime& runtime, HapticPattern pattern)
{
    if (Haptics* haptics = runtime.GetSystem<Haptics>()) {
        haptics->Play(pattern);
        return;
    }
    Console::Log("Haptics: " + std::string(HapticPatternName(pattern)) + " (no haptics on this device)");
}

} // namespace Engine::Platform
