/*
 * Opens the settings screen in a test world, drives it with clicks on object paths, and checks
 * that the model, the preferences file, the sound service and the visible pictures and labels
 * agree. The fixture builds the world and opens the screen in it, but a test calls Show itself, so
 * it can first prepare the model or start the music. One parameterised test takes the sound, music
 * and vibration toggles through the same two presses. The plain tests cover the other buttons, the
 * localised labels and what closing leaves behind.
 */
#include "app/screens/ScreenWorld.hpp"

#include "app/screens/SettingsScreen.hpp"
#include "app/services/LocalizationManager.hpp"
#include "app/services/SoundsManager.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/runtime/Preferences.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Label.hpp"
#include "game/board/GameModelService.hpp"

#include <gtest/gtest.h>

namespace {

using ScreenTest::ScreenWorld;

constexpr const char* kPanel = "SafeArea/Panel/";

class SettingsFixture : public testing::Test {
protected:
    // The default empty handler stands for opening without a way back to the lobby. The 20 frames
    // let the opened screen run before a test reads or clicks it.
    void Show(std::function<void()> backToLobby = {})
    {
        screen.Show(world.Model(), std::move(backToLobby));
        world.Frames(20);
    }
    /// The value as the preferences file on disk holds it.
    int Stored(const std::string& key) const
    {
        // A new Preferences object reads the file again, so a value that was changed in memory but
        // not written cannot pass. The default of -100 keeps a missing key apart from a stored 0
        // or 1.
        return Engine::Preferences(world.DataDir() / "prefs.json").GetInt(key, -100);
    }
    std::string Text(const std::string& path) const
    {
        // The path is relative to the panel and must name an object that has a Label, because the
        // component pointer is used unchecked.
        return world.Find(kPanel + path).GetComponent<Engine::UI::Label>()->Text();
    }
    std::vector<Engine::UI::Button*> Buttons() const
    {
        return {screen._closeButton.Get(), screen._soundToggle.Get(),       screen._musicToggle.Get(),
                screen._vibroToggle.Get(), screen._changeLocaleButton.Get(), screen._backToLobbyButton.Get()};
    }

    ScreenWorld world;
    // Must stay below world: members are initialised in declaration order, and this reference
    // comes from opening the screen in that world.
    SettingsScreen& screen = world.Open<SettingsScreen>("ui/screens/SettingsScreen");
};

struct SwitchCase {
    const char* name;
    const char* toggle;
    const char* key;
    // The const, no-argument signature also selects the getter in the case table, since the same
    // name is overloaded with a setter that takes a bool.
    bool (GameModelService::*get)() const;
};

class SettingsSwitch : public SettingsFixture, public testing::WithParamInterface<SwitchCase> {};

TEST_P(SettingsSwitch, APressFlipsTheStoredSettingAndSwapsItsPictures)
{
    const SwitchCase& c = GetParam();
    std::string toggle = std::string(kPanel) + c.toggle;
    Show();
    // The presses below count on a setting that starts on. If it started off, the first press
    // would store 1 and the checks would read the wrong way round, so the test stops here.
    ASSERT_TRUE((world.Model().*c.get)());
    EXPECT_TRUE(world.Shown(toggle + "/On"));
    EXPECT_FALSE(world.Shown(toggle + "/Off"));

    world.Click(toggle);
    EXPECT_FALSE((world.Model().*c.get)());
    EXPECT_EQ(Stored(c.key), 0) << "written to the preferences file at once";
    EXPECT_FALSE(world.Shown(toggle + "/On"));
    EXPECT_TRUE(world.Shown(toggle + "/Off"));
    // Catches a toggle that is wired to a neighbour's setting or pictures: the two switches that
    // were not pressed must still show On.
    for (const char* other : {"SoundToggle", "MusicToggle", "VibroToggle"}) {
        if (std::string(other) != c.toggle) {
            EXPECT_TRUE(world.Shown(std::string(kPanel) + other + "/On")) << other << " did not change";
        }
    }

    // The second press proves a real flip, 1 to 0 to 1, where a handler that just stored 0 would
    // have passed the first half.
    world.Click(toggle);
    EXPECT_TRUE((world.Model().*c.get)());
    EXPECT_EQ(Stored(c.key), 1);
    EXPECT_TRUE(world.Shown(toggle + "/On"));
    EXPECT_FALSE(world.Shown(toggle + "/Off"));
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsSwitch,
                         testing::Values(SwitchCase{"Sound", "SoundToggle", "Sound", &GameModelService::Sound},
                                         SwitchCase{"Music", "MusicToggle", "Music", &GameModelService::Music},
                                         SwitchCase{"Vibration", "VibroToggle", "Vibro", &GameModelService::Vibro}),
                         [](const testing::TestParamInfo<SwitchCase>& param) { return std::string(param.param.name); });

TEST_F(SettingsFixture, TheSwitchesShowWhatTheStoreHeldWhenTheScreenOpens)
{
    // Changed before Show, so the pictures can be right only if the screen reads the model as it
    // opens. Music stays on as the contrast.
    world.Model().Sound(false);
    world.Model().Vibro(false);
    Show();
    EXPECT_TRUE(world.Shown(std::string(kPanel) + "SoundToggle/Off"));
    EXPECT_TRUE(world.Shown(std::string(kPanel) + "MusicToggle/On"));
    EXPECT_TRUE(world.Shown(std::string(kPanel) + "VibroToggle/Off"));
    EXPECT_FALSE(world.Shown(std::string(kPanel) + "VibroToggle/On"));
}

TEST_F(SettingsFixture, TheMusicSwitchMutesTheRunningMusicAtOnceAndRestartsIt)
{
    world.Sounds().PlayMusic(SoundType::GameMusic);
    world.Frames(90);
    Engine::Audio::AudioSource* music = world.Sounds().MusicSource();
    ASSERT_TRUE(music->IsPlaying());
    Show();

    world.Click(std::string(kPanel) + "MusicToggle");
    // The test runs no frames of its own between the click and this read, so a slow fade to
    // silence would fail.
    EXPECT_EQ(music->Volume(), 0.0f) << "silent in the frame of the press";

    world.Click(std::string(kPanel) + "MusicToggle");
    EXPECT_TRUE(music->IsPlaying());
    // Compared with the service's own volume, so that tuning the music level does not break the
    // test.
    EXPECT_EQ(music->Volume(), world.Sounds().MusicVolume());
}

TEST_F(SettingsFixture, BackToLobbyIsOfferedOnlyWithAHandlerAndCallsItOncePerClick)
{
    Show();
    EXPECT_FALSE(world.Shown(std::string(kPanel) + "BackToLobbyButton")) << "the lobby gives no handler";
    // Hidden first, so the second Show is a fresh opening and the button has to change from absent
    // to offered.
    screen.Hide();

    int calls = 0;
    Show([&] { ++calls; });
    EXPECT_TRUE(world.Shown(std::string(kPanel) + "BackToLobbyButton"));
    world.Click(std::string(kPanel) + "BackToLobbyButton");
    EXPECT_EQ(calls, 1);
}

TEST_F(SettingsFixture, TheVersionLineIsTheVersionThatTheProgramReports)
{
    Show();
    // The label is held against both the build's version macro and the device's answer, so the two
    // sources cannot drift apart unnoticed.
    EXPECT_EQ(Text("Version"), std::string("version:") + FENCELINE_VERSION);
    EXPECT_EQ(Text("Version"), "version:" + world.Runtime().GetDevice().ApplicationVersion());
}

TEST_F(SettingsFixture, TheLanguageButtonStepsToTheNextLanguageAndTheLabelsFollow)
{
    Show();
    ASSERT_EQ(world.Localization().CurrentLanguage(), "English");
    EXPECT_EQ(Text("LanguageButton/Language"), "English");
    EXPECT_EQ(Text("SoundToggle/Caption"), "Sound");

    world.Click(std::string(kPanel) + "LanguageButton");
    EXPECT_EQ(world.Localization().CurrentLanguage(), "Russian");
    EXPECT_EQ(Text("LanguageButton/Language"), "Русский");
    EXPECT_EQ(Text("SoundToggle/Caption"), "Звук");
    EXPECT_EQ(Text("Title"), "Настройки");

    // A second step reaches a third language, which shows that the button walks through a list and
    // does not just swap two languages.
    world.Click(std::string(kPanel) + "LanguageButton");
    EXPECT_EQ(world.Localization().CurrentLanguage(), "German");
}

TEST_F(SettingsFixture, CloseRemovesEveryListenerAndAnotherShowWiresEachButtonOnce)
{
    // A handler is passed so that the lobby button is offered in this opening too, and its zero
    // listener count after closing means something.
    Show([] {});
    world.Click(std::string(kPanel) + "CloseButton");
    EXPECT_FALSE(world.Root().ActiveInHierarchy());
    for (Engine::UI::Button* button : Buttons()) {
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->ListenerCount(), 0u) << button->GetGameObject().Name();
    }

    // A listener left over from the first Show would flip the sound twice on one click, true to
    // false to true, and the check below would see it still on.
    Show();
    world.Click(std::string(kPanel) + "SoundToggle");
    EXPECT_FALSE(world.Model().Sound()) << "one click flips once, not once per Show";
    world.Click(std::string(kPanel) + "CloseButton");
    EXPECT_FALSE(world.Root().ActiveInHierarchy());
}

} // namespace
