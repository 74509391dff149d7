/*
 * Tests how an audio source behaves on an object: starting, stopping, looping, volume and volume
 * tweens, and being built from a template. SetUp writes short tones and two templates to disk,
 * starts a runtime in the device mode of the test parameter, and puts a source without a clip on
 * an object. The tests then move time forward by hand with RunFrames, so results depend on the
 * number of frames and not on the clock. Expectations do not differ between device modes, since a
 * source has to keep the same state when nothing can be heard. The last test leaves out the
 * fixture to run a source with no audio system at all.
 */
#include "engine/audio/AudioSource.hpp"

#include "engine/audio/AudioFixture.hpp"
#include "engine/runtime/ObjectTemplate.hpp"

#include <gtest/gtest.h>

using namespace AudioTest;
using Engine::Audio::AudioSource;

namespace {

// Seconds per frame. The 0.25 s click is still running after two frames (0.2 s) and over after the
// third (0.3 s).
constexpr double kStep = 0.1;

class AudioSourceTest : public ::testing::TestWithParam<DeviceMode> {
protected:
    void SetUp() override
    {
        world.WriteTone("audio/Click", 0.25);
        world.WriteTone("audio/LobbyMusic", 3.0);
        world.WriteTone("audio/GameMusic", 2.0);
        // This source starts from values unlike the defaults the other tests see, so each field
        // can be checked after Instantiate.
        world.WriteText("sounds/Player.template.json", R"({"name": "Player", "components": [
            {"type": "AudioSource", "clip": "audio/LobbyMusic", "loop": true, "volume": 0.3}]})");
        // No tone is written for this clip name, and the volume lies above the range, so one
        // template covers both bad inputs.
        world.WriteText("sounds/Lost.template.json", R"({"name": "Lost", "components": [
            {"type": "AudioSource", "clip": "audio/Missing", "volume": 7}]})");
        world.Start(GetParam());
        object = world.runtime->CreateObject("Speaker");
        source = &object->AddComponent<AudioSource>();
    }

    Engine::Runtime& Runtime() { return *world.runtime; }

    // Members are destroyed in reverse order, so the object reference is released before the world
    // that holds the runtime.
    AudioWorld world;
    Engine::ObjectRef object;
    // Not owned: the component belongs to the object, so the tests don't use this pointer once the
    // object is destroyed.
    AudioSource* source = nullptr;
};

TEST_P(AudioSourceTest, PlaysUntilItsClipEndsOrItIsStopped)
{
    EXPECT_FALSE(source->IsPlaying());
    source->Play();  // no clip yet
    EXPECT_FALSE(source->IsPlaying());

    ASSERT_TRUE(source->SetClip("audio/Click"));
    source->Play();
    EXPECT_TRUE(source->IsPlaying());
    Runtime().RunFrames(2, kStep);
    EXPECT_TRUE(source->IsPlaying());
    Runtime().RunFrames(1, kStep);
    EXPECT_FALSE(source->IsPlaying());

    // Stop must also end the voice in the audio system, not just the source's own flag, hence the
    // count.
    source->Play();
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(world.audio->PlayingCount(), 0u);
}

TEST_P(AudioSourceTest, PlayRestartsFromTheBeginningAndLoopTakesEffectThere)
{
    source->SetClip("audio/Click");
    source->Play();
    Runtime().RunFrames(2, kStep);
    source->SetLoop(true);  // the running play keeps its own setting
    Runtime().RunFrames(1, kStep);
    EXPECT_FALSE(source->IsPlaying());

    source->Play();
    Runtime().RunFrames(2, kStep);
    EXPECT_NEAR(source->Time(), 0.2, 1e-6);
    source->Play();
    // No frame has run since Play, so the position is exactly zero and needs no tolerance.
    EXPECT_EQ(source->Time(), 0.0);
    // 2.5 s is ten times the clip's length. Time stays below 0.25 because it is the position
    // within the clip, not the time since Play.
    Runtime().RunFrames(25, kStep);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_LT(source->Time(), 0.25);
    // Restarting replaces the earlier voice. A second voice left behind would make this 2.
    EXPECT_EQ(world.audio->PlayingCount(), 1u);
}

TEST_P(AudioSourceTest, ANewClipDeactivationOrDestroyStopsTheSound)
{
    source->SetClip("audio/LobbyMusic");
    source->Play();
    // Changing the clip stops the old sound but does not start the new one; that takes another
    // Play.
    source->SetClip("audio/GameMusic");
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(source->Clip()->Name(), "audio/GameMusic");

    source->Play();
    object->SetActive(false);
    EXPECT_FALSE(source->IsPlaying());
    source->Play();  // an inactive object plays nothing
    EXPECT_FALSE(source->IsPlaying());

    // Activating the object again does not resume the sound by itself, so the test calls Play once
    // more before it destroys the object.
    object->SetActive(true);
    source->Play();
    ASSERT_TRUE(source->IsPlaying());
    object->Destroy();
    // One frame runs before the check, and the question goes to the audio system because the
    // source goes away with its object.
    Runtime().RunFrames(1, kStep);
    EXPECT_EQ(world.audio->PlayingCount(), 0u);
}

TEST_P(AudioSourceTest, VolumeIsClampedAndTweenedAlsoWhenSilent)
{
    source->SetVolume(3);
    EXPECT_EQ(source->Volume(), 1.0f);
    source->SetVolume(-1);
    EXPECT_EQ(source->Volume(), 0.0f);

    source->SetClip("audio/LobbyMusic");
    source->SetVolume(1);
    source->Play();
    bool completed = false;
    // Fades from 1 to 0.2 over 0.5 s. After two frames (0.2 s) the volume is strictly between the
    // two, and three more frames reach the end.
    source->TweenVolume(0.2f, 0.5)->OnComplete([&] { completed = true; });
    Runtime().RunFrames(2, kStep);
    EXPECT_GT(source->Volume(), 0.2f);
    EXPECT_LT(source->Volume(), 1.0f);
    EXPECT_FALSE(completed);
    Runtime().RunFrames(3, kStep);
    EXPECT_TRUE(completed);
    EXPECT_FLOAT_EQ(source->Volume(), 0.2f);
    // A finished fade changes the volume only; the sound goes on.
    EXPECT_TRUE(source->IsPlaying());
}

// The music switch: the playing track fades out, the next one starts at silence and fades in.
TEST_P(AudioSourceTest, CrossFadeSwitchesTheTrackAtSilence)
{
    source->SetClip("audio/LobbyMusic");
    source->SetLoop(true);
    source->SetVolume(0.3f);
    source->Play();
    // The callback runs while the first tween completes, and starts a second tween on the same
    // source from there.
    source->TweenVolume(0, 0.5)->OnComplete([this] {
        source->SetClip("audio/GameMusic");
        source->Play();
        source->TweenVolume(0.3f, 0.5);
    });
    // Five frames make up the 0.5 s fade. The new fade must not advance in the frame that created
    // it, so the volume is still exactly 0.
    Runtime().RunFrames(5, kStep);
    EXPECT_EQ(source->Clip()->Name(), "audio/GameMusic");
    EXPECT_EQ(source->Volume(), 0.0f);
    EXPECT_TRUE(source->IsPlaying());
    Runtime().RunFrames(5, kStep);
    EXPECT_FLOAT_EQ(source->Volume(), 0.3f);
    // The position counts from the switch: 0.5 s of the new track, not the 1 s since the first
    // Play.
    EXPECT_NEAR(source->Time(), 0.5, 1e-5);

    // Two sources play at once, so two tracks can also overlap while one fades in and the other out.
    auto& other = Runtime().CreateObject("Other")->AddComponent<AudioSource>();
    other.SetClip("audio/LobbyMusic");
    // A source at volume 0 still plays and counts, which lets a track start unheard and fade in.
    other.SetVolume(0);
    other.Play();
    other.TweenVolume(0.3f, 0.5);
    source->TweenVolume(0, 0.5);
    // 0.3 s of the 0.5 s fades, so both volumes are still above zero.
    Runtime().RunFrames(3, kStep);
    EXPECT_EQ(world.audio->PlayingCount(), 2u);
    EXPECT_GT(other.Volume(), 0.0f);
    EXPECT_GT(source->Volume(), 0.0f);
}

TEST_P(AudioSourceTest, AVolumeTweenDiesWithItsSource)
{
    source->SetClip("audio/LobbyMusic");
    source->Play();
    bool completed = false;
    // The handle is kept so that the tween can be asked about its state after the source is gone.
    auto tween = source->TweenVolume(0, 0.5);
    tween->OnComplete([&] { completed = true; });
    Runtime().RunFrames(1, kStep);
    object->Destroy();
    // Together with the frame before, 0.7 s pass, more than the fade's 0.5 s. A surviving tween
    // would have completed by now.
    Runtime().RunFrames(6, kStep);
    EXPECT_FALSE(completed);
    EXPECT_FALSE(tween->IsActive());
}

TEST_P(AudioSourceTest, TemplateSetsClipLoopAndVolume)
{
    Engine::ObjectRef player = Runtime().Instantiate("Player");
    ASSERT_TRUE(player);
    auto* made = player->GetComponent<AudioSource>();
    ASSERT_NE(made, nullptr);
    ASSERT_NE(made->Clip(), nullptr);
    // The length tells the 3 s lobby track from the other tones.
    EXPECT_NEAR(made->Clip()->Length(), 3.0, 1e-9);
    EXPECT_TRUE(made->Loop());
    EXPECT_FLOAT_EQ(made->Volume(), 0.3f);
    EXPECT_FALSE(made->IsPlaying());
    made->Play();
    // 4 s is past the end of the 3 s clip, so only a source that really loops is still playing.
    Runtime().RunFrames(40, kStep);
    EXPECT_TRUE(made->IsPlaying());
}

TEST_P(AudioSourceTest, TemplateWithAMissingClipGivesASilentSourceAndAWarning)
{
    Engine::ObjectRef lost = Runtime().Instantiate("Lost");
    ASSERT_TRUE(lost);
    auto* made = lost->GetComponent<AudioSource>();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Clip(), nullptr);
    EXPECT_TRUE(world.Warned("\"audio/Missing\""));
    // The missing clip does not stop the remaining fields from being applied: 7 is clamped to 1.
    EXPECT_EQ(made->Volume(), 1.0f);
    made->Play();
    EXPECT_FALSE(made->IsPlaying());
}

// Runs each of the fixture's tests once per device mode, with the mode's name as the suffix.
INSTANTIATE_TEST_SUITE_P(Devices, AudioSourceTest,
                         ::testing::Values(DeviceMode::Dummy, DeviceMode::None, DeviceMode::FailedOpen),
                         [](const auto& param) { return ModeName(param.param); });

TEST(AudioSourceWithoutSystemTest, StaysSilentAndSaysWhy)
{
    // Set up before the runtime, so that the capture is in place for whatever the runtime and the
    // source log.
    TestCommon::ConsoleCapture console;
    Engine::Runtime runtime;
    auto& source = runtime.CreateObject("Speaker")->AddComponent<AudioSource>();
    EXPECT_FALSE(source.SetClip("audio/Click"));
    source.Play();
    EXPECT_FALSE(source.IsPlaying());
    source.SetVolume(0.5f);
    EXPECT_EQ(source.Volume(), 0.5f);
    // Exactly one warning, although both SetClip and Play were called without a system.
    ASSERT_EQ(console.Texts(Engine::LogType::Warning).size(), 1u);
    EXPECT_NE(console.Texts(Engine::LogType::Warning)[0].find("no audio system"), std::string::npos);
}

} // namespace
