#include "engine/platform/ControllerHaptics.hpp"

#include "engine/runtime/Runtime.hpp"

#include "common/ConsoleCapture.hpp"

#include <gtest/gtest.h>

#include <memory>

using Engine::Platform::ControllerHaptics;
using Engine::Platform::HapticPattern;

namespace {

int PatternLines(const TestCommon::ConsoleCapture& console)
{
    int lines = 0;
    for (const std::string& text : console.Texts(Engine::LogType::Log)) {
        lines += text.find("medium impact") != std::string::npos ? 1 : 0;
    }
    return lines;
}

// Test machines have no game controller: every pattern falls back to its console line. Should one be plugged
// in, it rumbles instead and no line is written.
TEST(ControllerHapticsTest, PatternRumblesAControllerOrWritesItsConsoleLine)
{
    TestCommon::ConsoleCapture console;
    Engine::Runtime runtime;
    auto haptics = std::make_shared<ControllerHaptics>();
    runtime.AddSystem(haptics);
    for (int i = 0; i < 2; ++i) {
        Engine::Platform::PlayHaptic(runtime, HapticPattern::MediumImpact);
        EXPECT_EQ(PatternLines(console), haptics->LastRumbled() == 0 ? i + 1 : 0);
    }
    EXPECT_EQ(console.Texts(Engine::LogType::Error).size(), 0u);
    runtime.Shutdown();
    // After shutdown SDL's controller support starts again on demand.
    haptics->Play(HapticPattern::MediumImpact);
    EXPECT_EQ(PatternLines(console), haptics->LastRumbled() == 0 ? 3 : 0);
}

} // namespace
