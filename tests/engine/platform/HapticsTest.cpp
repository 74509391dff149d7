/*
 * Checks where PlayHaptic sends a pattern. With a Haptics system added to the runtime the pattern
 * goes there and the console stays silent; without one, a single log line names it. The recording
 * system stands in for a real device, so the result does not depend on hardware.
 */
#include "engine/platform/Haptics.hpp"

#include "engine/runtime/Runtime.hpp"

#include "common/ConsoleCapture.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using Engine::Platform::HapticPattern;

namespace {

class RecordingHaptics : public Engine::Platform::Haptics {
public:
    void Play(HapticPattern pattern) override { played.push_back(pattern); }
    std::vector<HapticPattern> played;
};

TEST(HapticsTest, PatternsGoToTheRuntimesHapticsSystem)
{
    TestCommon::ConsoleCapture console;
    Engine::Runtime runtime;
    auto haptics = std::make_shared<RecordingHaptics>();
    runtime.AddSystem(haptics);
    Engine::Platform::PlayHaptic(runtime, HapticPattern::MediumImpact);
    Engine::Platform::PlayHaptic(runtime, HapticPattern::MediumImpact);
    EXPECT_EQ(haptics->played, (std::vector<HapticPattern>{HapticPattern::MediumImpact, HapticPattern::MediumImpact}));
    // The console line is a fallback only, so a pattern that was delivered must leave no output of
    // any type.
    EXPECT_TRUE(console.All().empty());
}

TEST(HapticsTest, WithoutHapticsOnlyAConsoleLineTellsOfThePattern)
{
    TestCommon::ConsoleCapture console;
    Engine::Runtime runtime;
    Engine::Platform::PlayHaptic(runtime, HapticPattern::MediumImpact);
    ASSERT_EQ(console.Texts(Engine::LogType::Log).size(), 1u);
    EXPECT_NE(console.Texts(Engine::LogType::Log)[0].find("medium impact"), std::string::npos);
}

} // namespace
