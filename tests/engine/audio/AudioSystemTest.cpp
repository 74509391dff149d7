/*
 * Tests the audio system directly through voice ids: loading clips, playing, looping, stopping,
 * and what the device really mixes. Two questions are kept apart throughout: IsPlaying and
 * PlaybackTime follow frame time and hold in any device mode, while IsAudible and AudibleVolume
 * depend on an open device. The fixture writes short and long tones plus one broken file and runs
 * in three device modes. Long tracks are expected to stream and short effects to be decoded on
 * loading, which the tests observe through DecodedBytes. A separate test limits the mixing
 * channels to two.
 */
#include "engine/audio/AudioSystem.hpp"

#include "engine/audio/AudioFixture.hpp"

#include <gtest/gtest.h>

using namespace AudioTest;
using Engine::Audio::VoiceId;

namespace {

// Seconds per frame; RunFrames(2, kStep) moves the sounds on by 0.2 s.
constexpr double kStep = 0.1;

// The parameter selects the device mode, and tests compare against Device() or Heard() where the
// modes differ.
class AudioSystemTest : public ::testing::TestWithParam<DeviceMode> {
protected:
    void SetUp() override
    {
        world.WriteTone("audio/Click", 0.25);
        world.WriteTone("audio/Long", 5.0);
        world.WriteTone("audio/Music", 12.0);
        world.WriteTone("audio/OtherMusic", 10.0);
        // The file exists but holds plain text, so loading fails while reading it and not while
        // finding it.
        world.WriteText("audio/Broken.wav", "not a sound at all");
        world.Start(GetParam());
        audio = world.audio;
    }

    // True in the one mode where a device is expected to open; None and FailedOpen both end up
    // without one.
    bool Device() const { return GetParam() == DeviceMode::Dummy; }
    /// What the device should mix a voice at: the voice's volume with a device, silence without one.
    float Heard(float volume) const { return Device() ? volume : 0.0f; }

    AudioWorld world;
    Engine::Audio::AudioSystem* audio = nullptr;
};

TEST_P(AudioSystemTest, OnlyAWorkingDriverOpensADeviceAndOnlyAFailedOpenWarns)
{
    EXPECT_EQ(audio->DeviceOpen(), Device());
    // Running without a device on purpose stays quiet; only a failed attempt to open one is
    // reported.
    EXPECT_EQ(world.Warned("sounds stay silent"), GetParam() == DeviceMode::FailedOpen);
    EXPECT_EQ(Engine::Audio::AudioSystem::Find(*world.runtime), audio);
}

TEST_P(AudioSystemTest, ClipsAreLoadedOncePerFileWhicheverNameReachesThem)
{
    auto full = audio->LoadClip("audio/Click");
    ASSERT_NE(full, nullptr);
    // Comparing pointers shows that both names lead to the same clip object, not to two equal
    // copies.
    EXPECT_EQ(audio->LoadClip("Click"), full);
    EXPECT_NEAR(full->Length(), 0.25, 1e-9);
}

TEST_P(AudioSystemTest, MissingOrBrokenClipIsAnEmptyResultAndAWarning)
{
    EXPECT_EQ(audio->LoadClip("audio/Nope"), nullptr);
    EXPECT_TRUE(world.Warned("\"audio/Nope\""));
    EXPECT_EQ(audio->LoadClip("audio/Broken"), nullptr);
    EXPECT_TRUE(world.Warned("\"audio/Broken\""));
    // Playing a null clip gives voice 0, the id for no voice, so the result of a failed load can
    // be passed straight on.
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
    // Two plays of one clip are separate voices, each with its own id.
    EXPECT_NE(first, second);
    EXPECT_TRUE(audio->IsPlaying(first));
    // Playing holds in each mode, audible only with a device.
    EXPECT_EQ(audio->IsAudible(first), Device());
    EXPECT_EQ(audio->PlayingCount(), 2u);

    world.runtime->RunFrames(2, kStep);
    EXPECT_TRUE(audio->IsPlaying(first));
    EXPECT_NEAR(audio->PlaybackTime(first), 0.2, 1e-6);

    // The third frame reaches 0.3 s, past the 0.25 s clip. Both voices end by themselves and leave
    // the count.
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
    // 1.3 s is five rounds of 0.25 s plus 0.05 s, which is the position expected below.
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
    // An id that was not handed out in this test, as opposed to the stopped voice above.
    audio->Stop(987654321);
    EXPECT_EQ(audio->PlaybackTime(voice), 0.0);
}

TEST_P(AudioSystemTest, AfterShutdownEverythingGoesOnSilently)
{
    auto clip = audio->LoadClip("audio/Long");
    VoiceId before = audio->Play(clip, 1, true);
    // Shutdown closes the device but the system object stays usable. Voices started before it and
    // after it both keep playing, unheard.
    world.runtime->Shutdown();
    EXPECT_FALSE(audio->DeviceOpen());
    EXPECT_TRUE(audio->IsPlaying(before));
    EXPECT_FALSE(audio->IsAudible(before));
    VoiceId after = audio->PlayOneShot(clip);
    EXPECT_TRUE(audio->IsPlaying(after));
    EXPECT_FALSE(audio->IsAudible(after));
}

// One mixer level step.
constexpr float kLevel = 1.0f / 128;

TEST_P(AudioSystemTest, TracksAreStreamedWhileEffectsAreDecodedWhenLoaded)
{
    // At 12 s this tone is long enough to count as a track, while the 0.25 s click is not.
    auto music = audio->LoadClip("audio/Music");
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(audio->IsStreamed(*music), Device());
    EXPECT_EQ(audio->DecodedBytes(), 0u) << "loading a track decodes none of it";
    auto click = audio->LoadClip("audio/Click");
    EXPECT_FALSE(audio->IsStreamed(*click));
    EXPECT_EQ(audio->DecodedBytes() > 0, Device()) << "an effect is decoded when loaded, so that it starts at once";
    // Taken after both loads, so any later growth would mean that playing the track had decoded
    // it.
    const std::size_t decoded = audio->DecodedBytes();

    VoiceId voice = audio->Play(music, 0.5f, true);
    EXPECT_EQ(audio->IsAudible(voice), Device());
    EXPECT_NEAR(audio->AudibleVolume(voice), Heard(0.5f), kLevel);
    // A volume change must reach the sound already being mixed, not just the next one.
    audio->SetVolume(voice, 0.25f);
    EXPECT_NEAR(audio->AudibleVolume(voice), Heard(0.25f), kLevel);
    // 13 s pass, so the 12 s track has wrapped round once.
    world.runtime->RunFrames(130, kStep);
    EXPECT_TRUE(audio->IsPlaying(voice)) << "a looping track goes on past its length";
    EXPECT_EQ(audio->IsAudible(voice), Device());
    EXPECT_EQ(audio->DecodedBytes(), decoded);
    audio->Stop(voice);
    EXPECT_FALSE(audio->IsAudible(voice));
    EXPECT_EQ(audio->AudibleVolume(voice), 0.0f);
}

TEST_P(AudioSystemTest, TwoTracksAtOnceAreBothHeardAtTheirOwnLevels)
{
    auto music = audio->LoadClip("audio/Music");
    auto other = audio->LoadClip("audio/OtherMusic");
    VoiceId first = audio->Play(music, 0.2f, true);
    VoiceId second = audio->Play(other, 0.8f, true);
    EXPECT_EQ(audio->IsAudible(first), Device());
    EXPECT_EQ(audio->IsAudible(second), Device()) << "the second track is mixed beside the streamed one";
    // Levels move in steps of 1/128, so a volume may not be met exactly: 0.2 x 128 = 25.6, and
    // both 25/128 (0.195) and 26/128 (0.203) lie within one step.
    EXPECT_NEAR(audio->AudibleVolume(first), Heard(0.2f), kLevel);
    EXPECT_NEAR(audio->AudibleVolume(second), Heard(0.8f), kLevel);

    // Once the first has stopped, the stream is free for the next track; the second keeps its level.
    audio->Stop(first);
    EXPECT_EQ(audio->IsAudible(second), Device());
    // Read after the second track has started, so only decoding caused by the third would change
    // it.
    const std::size_t decoded = audio->DecodedBytes();
    VoiceId third = audio->Play(music, 0.5f, true);
    EXPECT_EQ(audio->IsAudible(third), Device());
    EXPECT_NEAR(audio->AudibleVolume(third), Heard(0.5f), kLevel);
    EXPECT_NEAR(audio->AudibleVolume(second), Heard(0.8f), kLevel);
    EXPECT_EQ(audio->DecodedBytes(), decoded);
    // The two tracks have separate levels: turning down the second must leave the streamed third
    // at 0.5.
    audio->SetVolume(second, 0.1f);
    EXPECT_NEAR(audio->AudibleVolume(third), Heard(0.5f), kLevel);
}

TEST_P(AudioSystemTest, ATrackThatEndedInGameTimeLeavesTheStreamToTheNext)
{
    auto music = audio->LoadClip("audio/Music");
    auto other = audio->LoadClip("audio/OtherMusic");
    VoiceId once = audio->Play(music, 1, false);
    // 12.1 s of game time pass in far less real time: the device is still mixing the track's tail.
    world.runtime->RunFrames(121, kStep);
    // The precondition of this test: the voice is over by game time even if the device has not
    // finished with it.
    ASSERT_FALSE(audio->IsPlaying(once));
    const std::size_t decoded = audio->DecodedBytes();
    // The new track must take the stream from the finished voice rather than find it busy.
    VoiceId next = audio->Play(other, 0.6f, true);
    EXPECT_EQ(audio->IsAudible(next), Device());
    EXPECT_NEAR(audio->AudibleVolume(next), Heard(0.6f), kLevel);
    EXPECT_EQ(audio->DecodedBytes(), decoded) << "the next track streams instead of being decoded whole";
}

// Runs each fixture test in the three device modes, named after the mode.
INSTANTIATE_TEST_SUITE_P(Devices, AudioSystemTest,
                         ::testing::Values(DeviceMode::Dummy, DeviceMode::None, DeviceMode::FailedOpen),
                         [](const auto& param) { return ModeName(param.param); });

// The runtime and system are put together by hand here because the test needs its own channel
// count, and a device that is open.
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
    // Looping voices do not end by themselves, so channels are freed only by the Stop calls below.
    VoiceId a = system->Play(clip, 1, true);
    VoiceId b = system->Play(clip, 1, true);
    VoiceId c = system->Play(clip, 1, true);
    EXPECT_TRUE(system->IsAudible(a));
    EXPECT_TRUE(system->IsAudible(b));
    EXPECT_FALSE(system->IsAudible(c));
    // Running out of channels costs the sound, not the voice: it keeps its id and its playing
    // state.
    EXPECT_TRUE(system->IsPlaying(c));

    // A freed channel goes to the next sound; the silent one stays silent and does not steal it.
    system->Stop(a);
    VoiceId d = system->Play(clip, 1, true);
    EXPECT_TRUE(system->IsAudible(d));
    EXPECT_TRUE(system->IsAudible(b));
    EXPECT_FALSE(system->IsAudible(c));
    // This voice holds no channel, so stopping it must not cut off the voice that took over the
    // freed one.
    system->Stop(c);
    EXPECT_TRUE(system->IsAudible(d));
}

} // namespace
