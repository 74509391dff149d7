/*
 * Tests SoundsManager with its shipped template and with small templates written for the purpose.
 * Time is advanced by counted frames, so the points at which a cross-fade changes the clip or the
 * volume can be checked exactly. The music and sound switches live in GameModelService; flipping
 * them there reaches the manager without a frame being run. One fixture also opens an audio device
 * to compare what the mixer plays with what the source says. The remaining tests cover the static
 * instance and the errors that stop a start.
 */
#include "app/AppTestSupport.hpp"

#include "app/services/SoundsManager.hpp"
#include "app/services/StartupError.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/audio/AudioSystem.hpp"
#include "engine/runtime/GameObject.hpp"
#include "game/board/GameModelService.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace {

using AppTest::AppWorld;
using Engine::LogType;

constexpr int kHalfSecond = 30;  // frames of 1/60 s

/// The shipped "SoundsManager" template over a progress store of its own, without the rest of start-up.
class SoundsFixture : public testing::Test {
protected:
    // The settings are a parameter so that the derived fixture can ask for an audio device.
    explicit SoundsFixture(AppTest::WorldSettings settings = {.scenes = false}) : world(std::move(settings)) {}
    void SetUp() override { Make(); }

    void Make()
    {
        // The work is done here and not in a constructor, because ASSERT macros return without a
        // value and cannot be used there. The model must be ready before the manager is given it.
        Engine::Runtime& runtime = world.Runtime();
        model = &runtime.CreateObject("GameModelService")->AddComponent<GameModelService>();
        model->Init(runtime.Prefs());
        Engine::ObjectRef object = runtime.Instantiate("SoundsManager");
        ASSERT_TRUE(object);
        sounds = object->GetComponent<SoundsManager>();
        ASSERT_NE(sounds, nullptr);
        sounds->Init(model);
        music = sounds->MusicSource();
        ASSERT_NE(music, nullptr);
    }

    // Gives an empty string while no clip is set, so that a comparison fails with a readable
    // message instead of dereferencing null.
    std::string MusicClip() const { return music->Clip() ? music->Clip()->Name() : std::string(); }

    AppWorld world;
    // The three pointers do not own anything: the objects belong to the world and go with it.
    GameModelService* model = nullptr;
    SoundsManager* sounds = nullptr;
    Engine::Audio::AudioSource* music = nullptr;
};

/// The same with SDL's dummy device open, so that what the mixer is given is checked as well.
class SoundsOnDevice : public SoundsFixture {
protected:
    SoundsOnDevice() : SoundsFixture({.scenes = false, .audioDevice = true}) {}

    // Asks the audio system for the volume of the music's voice, which may differ from the volume
    // set on the source by rounding to a mixer step.
    float HeardMusic() { return world.Audio().AudibleVolume(music->Voice()); }
    // One mixer level step.
    static constexpr float kLevel = 1.0f / 128;
};

TEST_F(SoundsFixture, TheShippedTemplateGivesEveryIdAClipAndBothMusicIdsALoopingTrack)
{
    for (int i = 0; i < SoundTypeCount; ++i) {
        auto type = static_cast<SoundType>(i);
        EXPECT_FALSE(sounds->ClipsOf(type).empty()) << SoundTypeName(type);
        for (const auto& clip : sounds->ClipsOf(type)) {
            // The lower bound catches a clip that loaded but holds next to no sound.
            EXPECT_GT(clip->Length(), 0.05) << SoundTypeName(type);
        }
    }
    EXPECT_TRUE(music->Loop());
    EXPECT_EQ(sounds->ClipsOf(SoundType::LobbyMusic).front()->Name(), "audio/music_lobby");
    EXPECT_EQ(sounds->ClipsOf(SoundType::GameMusic).front()->Name(), "audio/music_game");
    // Music loops long enough that a level does not hear the seam every few seconds.
    EXPECT_GT(sounds->ClipsOf(SoundType::LobbyMusic).front()->Length(), 8.0);
    // Loading the whole list must not have reported an error, so a bad entry cannot hide behind a
    // good clip of the same id.
    EXPECT_TRUE(world.Console().Texts(LogType::Error).empty());
    EXPECT_EQ(SoundsManager::Instance(), sounds);
    EXPECT_TRUE(sounds->GetGameObject().GetComponent<SoundsManager>() != nullptr);
}

TEST_F(SoundsFixture, PlayMusicFadesTheOldTrackOutBeforeTheNewOneFadesIn)
{
    sounds->PlayMusic(SoundType::LobbyMusic);
    // Even the first track takes a full second to reach its volume: half a second for fading out
    // what came before and half a second for fading in.
    world.Frames(kHalfSecond);
    world.Frames(kHalfSecond);
    ASSERT_EQ(MusicClip(), "audio/music_lobby");
    EXPECT_FLOAT_EQ(music->Volume(), 0.3f);
    ASSERT_TRUE(music->IsPlaying());

    sounds->PlayMusic(SoundType::GameMusic);
    // 15 of the 30 frames of the fade have run, so the old track is about halfway down.
    world.Frames(kHalfSecond / 2);
    EXPECT_EQ(MusicClip(), "audio/music_lobby");
    EXPECT_GT(music->Volume(), 0.0f);
    EXPECT_LT(music->Volume(), 0.3f);
    // 15 + 14 makes 29 frames, one short of the end of the fade.
    world.Frames(kHalfSecond / 2 - 1);
    EXPECT_EQ(MusicClip(), "audio/music_lobby") << "the old track plays until its fade has run 0.5 s";

    // Frame 30 ends the fade: the clip is exchanged at volume zero, where the change cannot be
    // heard as a jump.
    world.Frames(1);
    EXPECT_EQ(MusicClip(), "audio/music_game");
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_NEAR(music->Volume(), 0.0f, 1e-6);
    world.Frames(kHalfSecond / 2);
    EXPECT_GT(music->Volume(), 0.0f);
    EXPECT_LT(music->Volume(), 0.3f);
    world.Frames(kHalfSecond / 2);
    EXPECT_FLOAT_EQ(music->Volume(), 0.3f);
}

TEST_F(SoundsFixture, TheSameTrackRequestedAgainStillCrossFades)
{
    sounds->PlayMusic(SoundType::GameMusic);
    // 120 frames are two seconds. The track starts after the first half second, so it has played
    // for about 1.5 s, more than the 1.0 the next line needs.
    world.Frames(4 * kHalfSecond);
    ASSERT_GT(music->Time(), 1.0);
    sounds->PlayMusic(SoundType::GameMusic);
    world.Frames(kHalfSecond / 2);
    EXPECT_LT(music->Volume(), 0.3f);
    world.Frames(kHalfSecond / 2);
    EXPECT_EQ(MusicClip(), "audio/music_game");
    // The position is back near zero, which tells a real restart from a mere dip in volume.
    EXPECT_LT(music->Time(), 0.05) << "the track started again after the fade";
    world.Frames(kHalfSecond);
    EXPECT_FLOAT_EQ(music->Volume(), 0.3f);
}

TEST_F(SoundsFixture, WithMusicOffTheTrackChangesAtOnceAndStartsWhenMusicIsTurnedOn)
{
    model->Music(false);
    sounds->PlayMusic(SoundType::LobbyMusic);
    // No frame has run since PlayMusic, so the clip was set within the call itself.
    EXPECT_EQ(MusicClip(), "audio/music_lobby");
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_FLOAT_EQ(music->Volume(), 0.0f);

    // The model tells the manager of the change directly; the manager does not wait for the next
    // frame to notice it.
    model->Music(true);
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_FLOAT_EQ(music->Volume(), 0.3f) << "no fade when music is turned on";
    EXPECT_EQ(MusicClip(), "audio/music_lobby");
}

TEST_F(SoundsFixture, MutingKeepsTheTrackRunningAndUnmutingRestartsIt)
{
    sounds->PlayMusic(SoundType::LobbyMusic);
    // 180 frames are three seconds, of which the track has played about 2.5 after the opening
    // fade.
    world.Frames(6 * kHalfSecond);
    double before = music->Time();
    ASSERT_GT(before, 1.5);

    model->Music(false);
    EXPECT_FLOAT_EQ(music->Volume(), 0.0f);
    world.Frames(kHalfSecond);
    EXPECT_TRUE(music->IsPlaying()) << "muted music keeps running silently";
    // Time moves on during the mute, so the volume is at zero but the source is not paused.
    EXPECT_GT(music->Time(), before);

    model->Music(true);
    EXPECT_FLOAT_EQ(music->Volume(), 0.3f);
    EXPECT_TRUE(music->IsPlaying());
    // The position was past 1.5 s before the mute. Simply raising the volume again would leave it
    // there.
    EXPECT_LT(music->Time(), 0.1) << "the track starts again from its beginning";
}

TEST_F(SoundsFixture, MusicSwitchedOffDuringACrossFadeStaysSilent)
{
    sounds->PlayMusic(SoundType::LobbyMusic);
    world.Frames(2 * kHalfSecond);
    sounds->PlayMusic(SoundType::GameMusic);
    // 10 of 30 frames: the old track is still fading out and the new clip is not set yet.
    world.Frames(kHalfSecond / 3);
    model->Music(false);
    // Two seconds are more than the rest of the cross-fade would take, so a fade that still ran
    // would have raised the volume by now.
    world.Frames(4 * kHalfSecond);
    EXPECT_FLOAT_EQ(music->Volume(), 0.0f);
    EXPECT_EQ(MusicClip(), "audio/music_game") << "the requested track is still the one that plays next";

    model->Music(true);
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_FLOAT_EQ(music->Volume(), 0.3f);
    EXPECT_EQ(MusicClip(), "audio/music_game");
}

TEST_F(SoundsFixture, OneShotEffectsFollowTheSoundSwitch)
{
    // Counts are compared with this value because other sources may already be playing.
    std::size_t before = world.Audio().PlayingCount();
    sounds->PlaySoundEvent(SoundType::GameWin);
    EXPECT_EQ(world.Audio().PlayingCount(), before + 1);

    model->Sound(false);
    sounds->PlaySoundEvent(SoundType::GameWin);
    SoundsManager::PlaySoundEventStatic(SoundType::UIButtonClick);
    // Both ways of playing obey the switch. No frame runs in this test, so the first effect still
    // counts as playing.
    EXPECT_EQ(world.Audio().PlayingCount(), before + 1);

    model->Sound(true);
    SoundsManager::PlaySoundEventStatic(SoundType::UIButtonClick);
    EXPECT_EQ(world.Audio().PlayingCount(), before + 2);
}

TEST_F(SoundsFixture, LoopingSourcesBelongToTheCallerAndStaySilentWhenMadeWithSoundOff)
{
    Engine::Ref<Engine::Audio::AudioSource> on = sounds->PlaySoundEventWithLoop(SoundType::Game_Fence_DrawProcess);
    ASSERT_TRUE(on);
    // The source sits on an object of its own, named after the sound id, and a caller can end the
    // sound by destroying that object.
    EXPECT_EQ(on->GetGameObject().Name(), "Game_Fence_DrawProcess");
    EXPECT_TRUE(on->Loop());
    EXPECT_TRUE(on->IsPlaying());
    EXPECT_EQ(on->Clip()->Name(), "audio/fence_draw_loop");

    model->Sound(false);
    Engine::Ref<Engine::Audio::AudioSource> off = sounds->PlaySoundEventWithLoop(SoundType::Game_Fence_DrawProcess);
    // With sound off the caller still gets a source, so it can treat both cases alike and destroy
    // the object in the same way.
    ASSERT_TRUE(off);
    EXPECT_FALSE(off->IsPlaying());
    EXPECT_FLOAT_EQ(off->Volume(), 0.0f);
    EXPECT_TRUE(off->Loop());
    model->Sound(true);
    world.Frames(2);
    EXPECT_FALSE(off->IsPlaying()) << "a source made while sound was off stays silent for its life";

    on->GetGameObject().Destroy();
    off->GetGameObject().Destroy();
    world.Frames(1);
    // The references turn false once their objects are gone, so a caller can hold one without
    // keeping a dead source in use.
    EXPECT_FALSE(on);
    EXPECT_FALSE(off);
    EXPECT_FALSE(world.Runtime().FindObject("Game_Fence_DrawProcess"));
}

TEST_F(SoundsFixture, EveryClipOfASoundIdIsPickedOverManyPlays)
{
    sounds->_soundDatas.clear();
    SoundsManager::SoundData data;
    data.type = SoundType::UIButtonClick;
    // Two different clips under one id make the choice visible through the name of the clip.
    data._clips = {sounds->ClipsOf(SoundType::UIButtonClick).front(), sounds->ClipsOf(SoundType::GameWin).front()};
    sounds->_soundDatas.push_back(data);
    // Init runs again so that the manager takes in the changed list.
    sounds->Init(model);
    std::set<std::string> heard;
    // If both clips are equally likely, 40 picks miss one of them with a chance of 2 / 2^40, about
    // one in 550 billion, so the test does not fail by luck.
    for (int i = 0; i < 40; ++i) {
        auto loop = sounds->PlaySoundEventWithLoop(SoundType::UIButtonClick);
        heard.insert(loop->Clip()->Name());
        loop->GetGameObject().Destroy();
    }
    EXPECT_EQ(heard, (std::set<std::string>{"audio/ui_click", "audio/game_win"}));
}

TEST_F(SoundsFixture, AnIdWithoutClipsIsReportedAndPlaysNothing)
{
    sounds->_soundDatas.clear();
    // An empty list is reported but does not stop the start, unlike the malformed lists further
    // down.
    sounds->Init(model);
    EXPECT_TRUE(world.Logged(LogType::Error, "sound id GameWin has no clip"));
    std::size_t before = world.Audio().PlayingCount();
    sounds->PlaySoundEvent(SoundType::GameWin);
    EXPECT_EQ(world.Audio().PlayingCount(), before);
    auto loop = sounds->PlaySoundEventWithLoop(SoundType::GameWin);
    // The returned source is valid although it has nothing to play.
    ASSERT_TRUE(loop);
    EXPECT_FALSE(loop->IsPlaying());
}

TEST_F(SoundsOnDevice, BothTracksStreamAndTheCrossFadeAndMuteReachTheMixer)
{
    // Without an open device the mixer checks below would mean nothing, so the test stops here.
    ASSERT_TRUE(world.Audio().DeviceOpen());
    EXPECT_TRUE(world.Audio().IsStreamed(*sounds->ClipsOf(SoundType::LobbyMusic).front()));
    EXPECT_TRUE(world.Audio().IsStreamed(*sounds->ClipsOf(SoundType::GameMusic).front()));
    // A short effect is the counterexample: it is not streamed, while both music tracks are.
    EXPECT_FALSE(world.Audio().IsStreamed(*sounds->ClipsOf(SoundType::UIButtonClick).front()));

    sounds->PlayMusic(SoundType::LobbyMusic);
    world.Frames(2 * kHalfSecond);
    // 0.3 of 128 levels is 38.4, and the mixer holds whole levels, so the value may be off by up
    // to one step.
    EXPECT_NEAR(HeardMusic(), 0.3f, kLevel);
    // Taken while the first track plays, to show below that changing tracks does not add decoded
    // data.
    const std::size_t decoded = world.Audio().DecodedBytes();

    sounds->PlayMusic(SoundType::GameMusic);
    world.Frames(kHalfSecond / 2);
    EXPECT_GT(HeardMusic(), kLevel);
    EXPECT_LT(HeardMusic(), 0.3f - kLevel) << "the fade down is heard";
    // The first 15 frames finish the fade down, the other 30 bring the new track up.
    world.Frames(kHalfSecond / 2 + kHalfSecond);
    ASSERT_EQ(MusicClip(), "audio/music_game");
    EXPECT_NEAR(HeardMusic(), 0.3f, kLevel) << "the new track is heard after its fade up";
    EXPECT_EQ(world.Audio().DecodedBytes(), decoded) << "the new track took over the stream";

    model->Music(false);
    // The voice is still running at volume zero, which is how a muted track keeps its place in
    // time.
    EXPECT_TRUE(world.Audio().IsAudible(music->Voice())) << "muted music keeps running";
    EXPECT_EQ(HeardMusic(), 0.0f);
    model->Music(true);
    EXPECT_NEAR(HeardMusic(), 0.3f, kLevel);
}

TEST(SoundsManager, PlayingBeforeAnyManagerExistsOnlyWarns)
{
    AppWorld world{{.scenes = false}};
    ASSERT_EQ(SoundsManager::Instance(), nullptr);
    // The static call has no instance to go to; it must log a warning and return.
    SoundsManager::PlaySoundEventStatic(SoundType::UIButtonClick);
    EXPECT_TRUE(world.Logged(LogType::Warning, "SoundsManager is not initialised"));
}

TEST(SoundsManager, TheInstanceIsGoneWithItsObject)
{
    AppWorld world{{.scenes = false}};
    auto& model = world.Runtime().CreateObject("GameModelService")->AddComponent<GameModelService>();
    model.Init(world.Runtime().Prefs());
    Engine::ObjectRef object = world.Runtime().Instantiate("SoundsManager");
    object->GetComponent<SoundsManager>()->Init(&model);
    ASSERT_NE(SoundsManager::Instance(), nullptr);
    object->Destroy();
    // The object is removed in the course of a frame, and the instance pointer is cleared along
    // with it.
    world.Frames(1);
    EXPECT_EQ(SoundsManager::Instance(), nullptr);
    // This call and the next have no expectation after them. The test passes if neither reaches
    // the destroyed manager.
    model.Music(false);  // the destroyed manager no longer listens
    SoundsManager::PlaySoundEventStatic(SoundType::UIButtonClick);
}

/// A "SoundsManager"-like template named "TestSounds" with the given sound list, made in a run of its own.
class TemplateSounds {
public:
    explicit TemplateSounds(const nlohmann::json& soundDatas)
    {
        // "_musicSource" refers to the child object "Music" by name, which carries the
        // AudioSource.
        nlohmann::json manager = {{"type", "SoundsManager"}, {"_musicSource", "Music"}, {"_soundDatas", soundDatas}};
        nlohmann::json tpl = {{"name", "TestSounds"},
                              {"components", {manager}},
                              {"children", {{{"name", "Music"}, {"components", {{{"type", "AudioSource"}}}}}}}};
        std::filesystem::create_directories(world.AssetRoot() / "audio" / "test");
        std::ofstream(world.AssetRoot() / "audio" / "test" / "TestSounds.template.json") << tpl.dump();
        // The template file is written first, then a new run begins, and only then are the model
        // and the manager made in it.
        world.Restart();
        model = &world.Runtime().CreateObject("GameModelService")->AddComponent<GameModelService>();
        model->Init(world.Runtime().Prefs());
        Engine::ObjectRef object = world.Runtime().Instantiate("TestSounds");
        sounds = object ? object->GetComponent<SoundsManager>() : nullptr;
        if (sounds == nullptr) {
            // A constructor cannot use ASSERT, so a failed build is thrown; the test then ends
            // before it can use the null pointer.
            throw std::runtime_error("the TestSounds template did not build");
        }
    }

    /// The message of the start-up error Init raises, or none when it starts.
    std::optional<std::string> InitError()
    {
        // Only StartupError is turned into a text. Another exception would pass through and fail
        // the test.
        try {
            sounds->Init(model);
        } catch (const StartupError& error) {
            return std::string(error.what());
        }
        return std::nullopt;
    }

    AppWorld world{{.scenes = false}};
    GameModelService* model = nullptr;
    SoundsManager* sounds = nullptr;
};

// A faulty value for "_soundDatas" and the words its error must contain.
struct BadSoundListCase {
    const char* name;
    const char* soundDatas;
    const char* message;  ///< part of the start-up error, with the path of the field
};

// GoogleTest picks this function up through the type's namespace and prints the faulty JSON next
// to a failing case, instead of the raw bytes of the struct.
void PrintTo(const BadSoundListCase& c, std::ostream* out) { *out << c.soundDatas; }

class BadSoundList : public testing::TestWithParam<BadSoundListCase> {};

TEST_P(BadSoundList, EndsStartUpWithAnErrorNamingTheField)
{
    // A faulty list does not keep the template from being built, otherwise this constructor would
    // throw. The error comes later, from Init.
    TemplateSounds run(nlohmann::json::parse(GetParam().soundDatas));
    std::optional<std::string> error = run.InitError();
    ASSERT_TRUE(error.has_value()) << "the manager started";
    EXPECT_NE(error->find("the \"SoundsManager\" template"), std::string::npos) << *error;
    EXPECT_NE(error->find(GetParam().message), std::string::npos) << *error;
    // Failing before the instance is set keeps the static calls from reaching a half-made manager.
    EXPECT_EQ(SoundsManager::Instance(), nullptr) << "a manager that cannot start never becomes the instance";
}

// Indexes in the expected paths count from zero, so a fault in the second entry is reported at
// [1]. Names must match in case ("Gamewin" is unknown), and 13 is the first number past the last
// id.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadSoundList,
    testing::Values(
        BadSoundListCase{"NotAList", R"({"type": "GameWin"})", "_soundDatas: expected a list"},
        BadSoundListCase{"EntryNotAnObject", R"([{"type": "GameWin"}, 7])", "_soundDatas[1]: expected an object"},
        BadSoundListCase{"MissingId", R"([{"_clips": ["audio/game_win"]}])", "_soundDatas[0].type: missing"},
        BadSoundListCase{"UnknownId", R"([{"type": "GameWin"}, {"type": "Gamewin"}])",
                         "_soundDatas[1].type: unknown sound id \"Gamewin\""},
        BadSoundListCase{"IdNumberOutOfRange", R"([{"type": 13}])", "_soundDatas[0].type: expected a sound id"},
        BadSoundListCase{"IdOfTheWrongKind", R"([{"type": true}])", "_soundDatas[0].type: expected a sound id"},
        BadSoundListCase{"ClipsNotAList", R"([{"type": "GameWin", "_clips": "audio/game_win"}])",
                         "_soundDatas[0]._clips: expected a list"},
        BadSoundListCase{"ClipNameNotAText", R"([{"type": "GameWin", "_clips": ["audio/game_win", 3]}])",
                         "_soundDatas[0]._clips[1]: expected a text"},
        BadSoundListCase{"DuplicateId", R"([{"type": "GameWin"}, {"type": "GameLose"}, {"type": "GameWin"}])",
                         "gives the sound id GameWin twice"}),
    [](const testing::TestParamInfo<BadSoundListCase>& testInfo) { return std::string(testInfo.param.name); });

TEST(SoundsManagerTemplate, IdsMayBeGivenByNumberAndAMissingClipIsAConsoleErrorNamingIt)
{
    TemplateSounds run(nlohmann::json::parse(
        R"([{"type": 5, "_clips": ["audio/game_win"]}, {"type": "GameLose", "_clips": ["audio/no_such", "audio/game_lose"]}])"));
    // A missing clip is reported while the template is built, before Init is called, and it does
    // not stop the start.
    EXPECT_TRUE(run.world.Logged(LogType::Error, "field _soundDatas[1]._clips[0]: the audio clip \"audio/no_such\""));
    EXPECT_EQ(run.InitError(), std::nullopt);
    // The number 5 stands for GameWin, so the clip given under the number is found under the name.
    ASSERT_EQ(run.sounds->ClipsOf(SoundType::GameWin).size(), 1u);
    EXPECT_EQ(run.sounds->ClipsOf(SoundType::GameWin).front()->Name(), "audio/game_win");
    ASSERT_EQ(run.sounds->ClipsOf(SoundType::GameLose).size(), 1u) << "the id keeps the clips that loaded";
    EXPECT_EQ(run.sounds->ClipsOf(SoundType::GameLose).front()->Name(), "audio/game_lose");
}

TEST(SoundType, NamesRoundTrip)
{
    for (int i = 0; i < SoundTypeCount; ++i) {
        auto type = static_cast<SoundType>(i);
        // Going through the name and back must give the same id, so no two ids can share a name.
        EXPECT_EQ(SoundTypeFromName(SoundTypeName(type)), type);
    }
    EXPECT_EQ(SoundTypeName(SoundType::Game_Bush_Open), "Game_Bush_Open");
    // Templates may give ids as numbers, so moving an enumerator would make such a template play a
    // different sound.
    EXPECT_EQ(static_cast<int>(SoundType::Game_Bush_Open), 12);
    // The lookup is case-sensitive and answers nullopt for a name it does not know.
    EXPECT_EQ(SoundTypeFromName("uibuttonclick"), std::nullopt);
}

} // namespace
