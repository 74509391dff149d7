/*
 * Loads every audio asset from the shipped and generated folders and requires its sample rate to
 * equal kSoundDeviceFrequency. The number of names is checked first, because an empty list would
 * pass the loop without testing a single clip.
 */
#include "app/GameApp.hpp"

#include "common/TestPaths.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/runtime/Resources.hpp"

#include <gtest/gtest.h>

namespace {

TEST(GameApp, EveryShippedClipIsAtTheSoundDevicesRateSoNothingIsResampledAtStart)
{
    Engine::Resources resources({TestCommon::AssetsDir(), TestCommon::GeneratedAssetsDir()});
    std::vector<std::string> names = resources.Names(Engine::ResourceKind::Audio);
    ASSERT_GE(names.size(), 10u) << "the synthesised sounds are missing";
    for (const std::string& name : names) {
        std::string error;
        auto clip = Engine::Audio::AudioClip::FromFile(*resources.Find(name, Engine::ResourceKind::Audio), name, error);
        ASSERT_NE(clip, nullptr) << name << ": " << error;
        EXPECT_EQ(clip->Frequency(), kSoundDeviceFrequency) << name;
    }
}

} // namespace
