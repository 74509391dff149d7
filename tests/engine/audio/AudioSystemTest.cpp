#include "engine/audio/AudioSystem.hpp"

#include "engine/audio/AudioFixture.hpp"

#include <gtest/gtest.h>

using namespace AudioTest;
using Engine::Audio::VoiceId;

namespace {

constexpr double kStep = 0.1;

class AudioSystemTest : public ::testing::TestWithParam<DeviceMode> {
protected:
    void SetUp() override
    {
        world.WriteTone("audio/Click", 0.25);
        world.WriteTone("audio/Long", 5.0);
        world.WriteText("audio/Broken.wav", "not a sound at all");
        world.Start(GetParam());
        audio = world.audio;
    }

    bool Device() const { return GetParam() == DeviceMode::Dummy; }

    AudioWorld world;
    Engine::Audio::AudioSystem* audio = nullptr;
};

TEST_P(AudioSystemTest, OnlyAWorkingDriverOpensADeviceAndOnlyAFailedOpenWarns)
{
    EXPECT_EQ(audio->DeviceOpen(), Device());
    EXPECT_EQ(world.Warned("sounds stay silent"), GetParam() == DeviceMode::FailedOpen);
    EXPECT_EQ(Engine::Audio::AudioSystem::Find(*world.runtime), audio);
}

TEST_P(AudioSystemTest, ClipsAreLoadedOncePerFileWhicheverNameReachesThem)
{
    auto full = audio->LoadClip("audio/Click");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(audio->LoadClip("Click"), full);
    EXPECT_NEAR(full->Length(), 0.25, 1e-9);
}

TEST_P(AudioSystemTest, MissingOrBrokenClipIsAnEmptyResultAndAWarning)
{
    EXPECT_EQ(audio->LoadClip("audio/Nope"), nullptr);
    EXPECT_TRUE(world.Warned("\"audio/Nope\""));
    EXPECT_EQ(audio->LoadClip("audio/Broken"), nullptr);
    EXPECT_TRUE(world.Warned("\"audio/Broken\""));
    EXPECT_EQ(audio->PlayOneShot(nullptr), VoiceId{0});
    EXPECT_EQ(audio->PlayingCount(), 0u);
}

TEST_P(AudioSystemTest, OneShotPlaysForTheClipsLengthOfRealTime)
{
    auto clip = audio->LoadClip("audio/Click");
    world.runtime->SetTimeScale(0);  // a paused game does not hold sounds back
    VoiceId first = audio->PlayOneShot(clip, 0.7f);
    VoiceId second = audio->PlayOneShot(clip);
    ASSERT_NE(first, VoiceId{0});
    EXPECT_NE(first, second);
    EXPECT_TRUE(audio->IsPlaying(first));
    EXPECT_EQ(audio->IsAudible(first), Device());
    EXPECT_EQ(audio->PlayingCount(), 2u);

    world.runtime->RunFrames(2, kStep);
    EXPECT_TRUE(audio->IsPlaying(first));
    EXPECT_NEAR(audio->PlaybackTime(first), 0.2, 1e-6);

    world.runtime->RunFrames(1, kStep);
    EXPECT_FALSE(audio->IsPlaying(first));
    EXPECT_FALSE(audio->IsPlaying(second));
    EXPECT_FALSE(audio->IsAudible(first));
    EXPECT_EQ(audio->PlayingCount(), 0u);
}

TEST_P(AudioSystemTest, LoopingVoicePlaysPastItsLengthUntilStopped)
{
    auto clip = audio->LoadClip("audio/Click");
    VoiceId voice = audio->Play(clip, 0.5f, true);
    world.runtime->RunFrames(13, kStep);
    EXPECT_TRUE(audio->IsPlaying(voice));
    EXPECT_NEAR(audio->PlaybackTime(voice), 0.05, 1e-5);
    EXPECT_EQ(audio->IsAudible(voice), Device());

    audio->Stop(voice);
    EXPECT_FALSE(audio->IsPlaying(voice));
    EXPECT_FALSE(audio->IsAudible(voice));
    // Stale and unknown voices are ignored.
    audio->Stop(voice);
    audio->SetVolume(voice, 1);
    audio->Stop(987654321);
    EXPECT_EQ(audio->PlaybackTime(voice), 0.0);
}

TEST_P(AudioSystemTest, AfterShutdownEverythingGoesOnSilently)
{
    auto clip = audio->LoadClip("audio/Long");
    VoiceId before = audio->Play(clip, 1, true);
    world.runtime->Shutdown();
    EXPECT_FALSE(audio->DeviceOpen());
    EXPECT_TRUE(audio->IsPlaying(before));
    EXPECT_FALSE(audio->IsAudible(before));
    VoiceId after = audio->PlayOneShot(clip);
    EXPECT_TRUE(audio->IsPlaying(after));
    EXPECT_FALSE(audio->IsAudible(after));
}

INSTANTIATE_TEST_SUITE_P(Devices, AudioSystemTest,
                         ::testing::Values(DeviceMode::Dummy, DeviceMode::None, DeviceMode::FailedOpen),
                         [](const auto& param) { return ModeName(param.param); });

TEST(AudioMixingTest, SoundsBeyondTheMixingChannelsAreSilentButStillPlay)
{
    AudioWorld world;
    world.WriteTone("audio/Long", 5.0);
    world.runtime = std::make_unique<Engine::Runtime>(Engine::RuntimeSettings{.assetRoots = {world.assets.Path()}});
    Engine::Audio::AudioSettings settings = SettingsFor(DeviceMode::Dummy);
    settings.mixingChannels = 2;
    auto system = std::make_shared<Engine::Audio::AudioSystem>(*world.runtime, settings);
    world.runtime->AddSystem(system);
    ASSERT_TRUE(system->DeviceOpen());

    auto clip = system->LoadClip("audio/Long");
    VoiceId a = system->Play(clip, 1, true);
    VoiceId b = system->Play(clip, 1, true);
    VoiceId c = system->Play(clip, 1, true);
    EXPECT_TRUE(system->IsAudible(a));
    EXPECT_TRUE(system->IsAudible(b));
    EXPECT_FALSE(system->IsAudible(c));
    EXPECT_TRUE(system->IsPlaying(c));

    // A freed channel goes to the next sound; the silent one stays silent and does not steal it.
    system->Stop(a);
    VoiceId d = system->Play(clip, 1, true);
    EXPECT_TRUE(system->IsAudible(d));
    EXPECT_TRUE(system->IsAudible(b));
    EXPECT_FALSE(system->IsAudible(c));
    system->Stop(c);
    EXPECT_TRUE(system->IsAudible(d));
}

} // namespace
