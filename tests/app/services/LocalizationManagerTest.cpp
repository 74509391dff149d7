/*
 * Drives LocalizationManager and the components that show its texts and pictures inside a
 * throwaway AppWorld. A test first prepares preferences, locale or extra language files, then
 * starts the manager, whose Init loads the start language, and from there switches languages
 * through the static calls. Checks read the current language, the stored preference, the console
 * and the labels or images that follow. Language files must be written before world.Restart(), and
 * the manager is created after it, since a restart begins a new run.
 */
#include "app/AppTestSupport.hpp"

#include "app/services/LocalizationManager.hpp"
#include "app/services/LocalizeImage.hpp"
#include "app/services/LocalizeRichText.hpp"
#include "app/services/LocalizeText.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Label.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

namespace {

using AppTest::AppWorld;
using Engine::LogType;

// Puts a file under the world's asset root, making its folders and replacing a file of the same
// name. Tests call Restart afterwards so that a new run starts with the file in place.
void WriteAsset(const AppWorld& world, const std::string& relative, const std::string& text)
{
    std::filesystem::create_directories((world.AssetRoot() / relative).parent_path());
    std::ofstream(world.AssetRoot() / relative, std::ios::trunc) << text;
}

// Builds the text of a language file in the form {"Data": [{"Key": ..., "Value": ...}]}. The
// entries are a list of pairs rather than a map, so their order is kept.
std::string LanguageFile(const std::vector<std::pair<std::string, std::string>>& entries)
{
    nlohmann::json data = nlohmann::json::array();
    for (const auto& [key, value] : entries) {
        data.push_back({{"Key", key}, {"Value", value}});
    }
    return nlohmann::json{{"Data", data}}.dump();
}

// Adds the manager to an object of its own and calls Init, which picks, loads and stores the start
// language. Whatever should influence that choice has to be set up before this call.
LocalizationManager& StartManager(AppWorld& world)
{
    auto& manager = world.Runtime().CreateObject("LocalizationManager")->AddComponent<LocalizationManager>();
    manager.Init();
    return manager;
}

// One start of the manager: what it finds on the device and in the preferences, and what it should
// make of them. The announced language and the loaded one are separate fields because they differ
// when the wanted language has no file.
struct StartCase {
    const char* name;
    // nullopt leaves the preference unset, as on a first run.
    std::optional<std::string> stored;
    std::string locale;
    std::string announced;   ///< the start language the console names
    std::string language;    ///< the language loaded and stored
    std::string meadowName;  ///< "chapter_name_meadow" in it
};

class LocalizationStart : public testing::TestWithParam<StartCase> {};

// Follows one start from the inputs to their traces. For a Japanese device without a stored
// language, the console names "Japanese", no such file exists, English is loaded, and English is
// what ends up in the preferences.
TEST_P(LocalizationStart, PicksTheStoredLanguageElseTheDevicesAndStoresWhatItLoaded)
{
    const StartCase& c = GetParam();
    AppWorld world{{.locale = c.locale, .scenes = false}};
    // The preference is written before the manager starts, because Init is what reads it.
    if (c.stored) {
        world.Runtime().Prefs().SetString("Localization", *c.stored);
    }
    LocalizationManager& manager = StartManager(world);
    EXPECT_EQ(manager.CurrentLanguage(), c.language);
    EXPECT_EQ(LocalizationManager::Localize("chapter_name_meadow"), c.meadowName);
    // The preference holds the language that was loaded, not the one asked for: a stored "Klingon"
    // is replaced by "English".
    EXPECT_EQ(world.Runtime().Prefs().GetString("Localization"), c.language);
    EXPECT_EQ(world.CountLogged(LogType::Log, "Current system language " + c.announced), 1u);
    // The start also logs a translated text, which shows that the dictionary was already loaded
    // when the line was written.
    EXPECT_TRUE(world.Logged(LogType::Log, LocalizationManager::Localize("StartMenuItem")));
    EXPECT_EQ(LocalizationManager::Instance(), &manager);
}

// The name of each case becomes part of the test's name, so it may hold only letters, digits and
// underscores and must not occur twice.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocalizationStart,
    testing::Values(
        StartCase{"RussianDevice", std::nullopt, "ru_RU.UTF-8", "Russian", "Russian", "Луг"},
        StartCase{"DutchDeviceGetsTheNederlandsFile", std::nullopt, "nl_NL.UTF-8", "Nederlands", "Nederlands", "Weide"},
        StartCase{"LanguageWithoutAFile", std::nullopt, "ja_JP.UTF-8", "Japanese", "English", "Meadow"},
        StartCase{"LanguageThePlatformDoesNotKnow", std::nullopt, "xx_XX", "Unknown", "English", "Meadow"},
        StartCase{"PosixLocale", std::nullopt, "C", "English", "English", "Meadow"},
        StartCase{"StoredLanguageWinsOverTheDevice", "German", "ru_RU.UTF-8", "German", "German", "Wiese"},
        StartCase{"StoredLanguageWithoutAFile", "Klingon", "ru_RU.UTF-8", "Klingon", "English", "Meadow"}),
    [](const testing::TestParamInfo<StartCase>& testInfo) { return std::string(testInfo.param.name); });

TEST(LocalizationManager, TheNextRunStartsInTheStoredLanguageWhateverTheDevice)
{
    AppWorld world{{.locale = "ru_RU.UTF-8", .scenes = false}};
    // The first run stores "Russian", taken from the device locale.
    StartManager(world);
    world.Restart();
    // The device changes between the runs. Were the locale to win over the preference, the second
    // run would start in French.
    AppTest::ScopedEnv french("LC_ALL", std::string("fr_FR.UTF-8"));
    LocalizationManager& manager = StartManager(world);
    EXPECT_EQ(manager.CurrentLanguage(), "Russian");
}

// Dutch is the name that needs translating, since its file is called Nederlands. Other names pass
// through unchanged, even "Unknown", for which the fallback to English comes later, when the file
// is not found.
TEST(LocalizationManager, SystemLanguagesMapToTheirFiles)
{
    EXPECT_EQ(LocalizationManager::LanguageFileForSystemLanguage("Dutch"), "Nederlands");
    EXPECT_EQ(LocalizationManager::LanguageFileForSystemLanguage("Russian"), "Russian");
    EXPECT_EQ(LocalizationManager::LanguageFileForSystemLanguage("Unknown"), "Unknown");
}

TEST(LocalizationManager, SetNextLocalizationStepsThroughTheCycleAndWraps)
{
    AppWorld world{{.scenes = false}};
    LocalizationManager& manager = StartManager(world);
    // The order of the cycle as seen from English, the start language here. The eighth step comes
    // back to English and so proves the wrap.
    const std::vector<std::string> expected = {"Russian", "German",     "Spanish",    "French",
                                               "Italian", "Nederlands", "Portuguese", "English"};
    for (const std::string& language : expected) {
        LocalizationManager::SetNextLocalization();
        EXPECT_EQ(manager.CurrentLanguage(), language);
        // Each step is stored at once, so a run that ends at this point would resume in this
        // language.
        EXPECT_EQ(world.Runtime().Prefs().GetString("Localization"), language);
    }
    LocalizationManager::SetLocalization("Italian");
    // After a direct jump the next language is worked out from the current one, not from how many
    // steps were taken before.
    EXPECT_EQ(manager.ChooseNextLocalization(), "Nederlands");
    LocalizationManager::SetLocalization("Portuguese");
    EXPECT_EQ(manager.ChooseNextLocalization(), "English");
}

TEST(LocalizationManager, ALanguageOutsideTheCycleStepsToEnglish)
{
    AppWorld world{{.scenes = false}};
    // A language needs no more than a file to be loadable by name; it does not have to be in the
    // cycle.
    WriteAsset(world, "localization/Pirate.json", LanguageFile({{"lobby_play_button", "Arr"}}));
    world.Restart();
    LocalizationManager& manager = StartManager(world);
    LocalizationManager::SetLocalization("Pirate");
    EXPECT_EQ(manager.CurrentLanguage(), "Pirate");
    EXPECT_EQ(LocalizationManager::Localize("lobby_play_button"), "Arr");
    // "Pirate" has no position to step on from, so the choice falls to English.
    EXPECT_EQ(manager.ChooseNextLocalization(), "English");
}

TEST(LocalizationManager, KeysMissingFromTheNewLanguageKeepTheTextOfTheOldOne)
{
    AppWorld world{{.scenes = false}};
    // This German lacks the play button; the text loaded before stays.
    WriteAsset(world, "localization/German.json", LanguageFile({{"chapter_name_meadow", "Wiese"}}));
    world.Restart();
    StartManager(world);
    // Pins down the old text first: without it, the last check could not tell a kept text from one
    // that was never there.
    ASSERT_EQ(LocalizationManager::Localize("lobby_play_button"), "Play");
    LocalizationManager::SetLocalization("German");
    // A load lays the new entries over the dictionary without clearing it. The key in the German
    // file changes, the one it lacks stays "Play".
    EXPECT_EQ(LocalizationManager::Localize("chapter_name_meadow"), "Wiese");
    EXPECT_EQ(LocalizationManager::Localize("lobby_play_button"), "Play");
}

TEST(LocalizationManager, LaterDuplicatesOfAKeyWinAndUnknownFieldsAreIgnored)
{
    AppWorld world{{.scenes = false}};
    // Written as raw JSON because the LanguageFile helper cannot add the extra "Version" and
    // "Note" fields.
    WriteAsset(world, "localization/Twice.json",
               R"({"Version": 3, "Data": [{"Key": "k", "Value": "first", "Note": "x"}, {"Key": "k", "Value": "second"}]})");
    world.Restart();
    StartManager(world);
    LocalizationManager::SetLocalization("Twice");
    EXPECT_EQ(LocalizationManager::Localize("k"), "second");
}

TEST(LocalizationManager, AMissingKeyShowsTheKeyAndSaysSo)
{
    AppWorld world{{.scenes = false}};
    StartManager(world);
    // The key itself is returned, so a gap shows on the screen as the key's name instead of an
    // empty label.
    EXPECT_EQ(LocalizationManager::Localize("no_such_key"), "no_such_key");
    EXPECT_TRUE(world.Logged(LogType::Log, "Current system language English key not found no_such_key"));
}

TEST(LocalizationManager, WithoutAManagerKeysComeBackAsTheyAre)
{
    AppWorld world{{.scenes = false}};
    // The world does not create a manager by itself, which is the state this test needs.
    ASSERT_EQ(LocalizationManager::Instance(), nullptr);
    EXPECT_EQ(LocalizationManager::Localize("lobby_play_button"), "lobby_play_button");
    LocalizationManager::SetNextLocalization();
    // One error comes from Localize and one from SetNextLocalization. Neither call may crash
    // without an instance.
    EXPECT_EQ(world.CountLogged(LogType::Error, "Localize manager not found"), 2u);
}

TEST(LocalizationManager, AMissingOrBrokenFileFallsBackToEnglish)
{
    AppWorld world{{.scenes = false}};
    // The JSON is well formed, but "Value" is a number where a text is expected, so the file fails
    // when it is read into the record.
    WriteAsset(world, "localization/Broken.json", R"({"Data": [{"Key": "k", "Value": 5}]})");
    world.Restart();
    LocalizationManager& manager = StartManager(world);
    // Moving to Russian first makes the later "English" a result of the fallback; otherwise it
    // might just be the start language left in place.
    LocalizationManager::SetLocalization("Russian");
    LocalizationManager::SetLocalization("Martian");
    // A missing file is an ordinary log line, whereas the broken file below is reported as an
    // error.
    EXPECT_TRUE(world.Logged(LogType::Log, "Current language Martian not found"));
    EXPECT_EQ(manager.CurrentLanguage(), "English");
    EXPECT_EQ(LocalizationManager::Localize("chapter_name_meadow"), "Meadow");

    LocalizationManager::SetLocalization("Broken");
    EXPECT_TRUE(world.Logged(LogType::Error, "Localization/Broken"));
    EXPECT_EQ(manager.CurrentLanguage(), "English");
    EXPECT_EQ(world.Runtime().Prefs().GetString("Localization"), "English");
}

TEST(LocalizationManager, EveryLoadRaisesChangeLanguage)
{
    AppWorld world{{.scenes = false}};
    int raised = 0;
    // Subscribing works before a manager exists, and so the load made by Init is counted as well.
    Engine::Subscription subscription = LocalizationManager::SubscribeChangeLanguage([&] { ++raised; });
    StartManager(world);
    LocalizationManager::SetNextLocalization();
    LocalizationManager::SetLocalization("Martian");
    // The three are the start, the step to Russian, and the request for "Martian", which raises
    // the event once even though it ends in the fallback.
    EXPECT_EQ(raised, 3);
    LocalizationManager::UnsubscribeChangeLanguage(subscription);
    EXPECT_FALSE(subscription.Active());
    LocalizationManager::SetNextLocalization();
    EXPECT_EQ(raised, 3);
    {
        // The handle owns the subscription: when it leaves this block its destructor takes the
        // handler out, with no call to UnsubscribeChangeLanguage.
        Engine::Subscription scoped = LocalizationManager::SubscribeChangeLanguage([&] { ++raised; });
        LocalizationManager::SetNextLocalization();
        EXPECT_EQ(raised, 4);
    }
    LocalizationManager::SetNextLocalization();
    EXPECT_EQ(raised, 4) << "a handle that goes removes its handler";
}

TEST(LocalizationManager, SubscriptionsFromSeveralThreadsAreAllKept)
{
    AppWorld world{{.scenes = false}};
    StartManager(world);
    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    std::atomic<int> raised{0};
    // Each thread writes only to its own inner vector, and the outer one is not resized while they
    // run. The manager's list of handlers is thus what the threads compete for.
    std::vector<std::vector<Engine::Subscription>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The index t is captured by value because the loop goes on changing it while the threads
        // run.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                ids[t].push_back(LocalizationManager::SubscribeChangeLanguage([&] { ++raised; }));
                if (i % 2 == 1) {
                    // Every odd i cancels the handle made just before it: 1 cancels 0, 3 cancels
                    // 2, and so on. Of the 500 handles of a thread, 250 stay active.
                    LocalizationManager::UnsubscribeChangeLanguage(ids[t][i - 1]);
                }
            }
        });
    }
    // All threads must be done before the event is raised, or the count would depend on timing.
    for (std::thread& thread : threads) {
        thread.join();
    }
    LocalizationManager::SetNextLocalization();
    // 4 threads times 500 handles, halved, is 1000 calls. A lost subscription would give fewer, a
    // lost removal more.
    EXPECT_EQ(raised.load(), kThreads * kEach / 2);
    // Destroying the handles removes the remaining handlers, so the next language change must
    // leave the counter at zero.
    ids.clear();
    raised = 0;
    LocalizationManager::SetNextLocalization();
    EXPECT_EQ(raised.load(), 0);
}

TEST(LocalizeComponents, LabelsFollowTheLanguageUntilTheyAreDestroyed)
{
    AppWorld world{{.scenes = false}};
    // Title and Rich localize the label on their own object. Holder has no label and names the
    // object "Other" in textComponent, so its text must appear there.
    const std::string tpl = R"({"name": "Screen", "children": [
        {"name": "Title", "components": [{"type": "Label", "text": "?"}, {"type": "LocalizeText", "_localeKey": "settings_title"}]},
        {"name": "Rich", "components": [{"type": "Label"}, {"type": "LocalizeRichText", "_localeKey": "win_screen_title"}]},
        {"name": "Holder", "components": [{"type": "LocalizeText", "_localeKey": "settings_close", "textComponent": "Other"}]},
        {"name": "Other", "components": [{"type": "Label"}]}]})";
    WriteAsset(world, "ui/test/Screen.template.json", tpl);
    world.Restart();
    StartManager(world);
    Engine::ObjectRef screen = world.Runtime().Instantiate("Screen");
    ASSERT_TRUE(screen);
    // Checked before the labels are looked up, so that a fault in the template is reported as such
    // and not as a missing component.
    ASSERT_TRUE(world.Console().Texts(LogType::Error).empty()) << "the screen's template did not build cleanly";
    auto* title = screen->FindChild("Title")->GetComponent<Engine::UI::Label>();
    auto* rich = screen->FindChild("Rich")->GetComponent<Engine::UI::Label>();
    auto* other = screen->FindChild("Other")->GetComponent<Engine::UI::Label>();
    ASSERT_TRUE(title != nullptr && rich != nullptr && other != nullptr);
    EXPECT_EQ(title->Text(), "Settings");
    EXPECT_EQ(rich->Text(), "Victory!");
    // The template does not ask for rich text on this label; LocalizeRichText turns it on.
    EXPECT_TRUE(rich->RichText());
    EXPECT_EQ(other->Text(), "Close");

    // The step from English goes to Russian, and the labels follow without a frame being run.
    LocalizationManager::SetNextLocalization();
    EXPECT_EQ(title->Text(), "Настройки");
    EXPECT_EQ(rich->Text(), "Победа!");
    EXPECT_EQ(other->Text(), "Закрыть");

    screen->Destroy();
    // Destruction is completed by running a frame, so the language changes only after that.
    world.Frames(1);
    LocalizationManager::SetNextLocalization();  // nothing refers to the destroyed labels any more
    // The manager itself still works: this step went from Russian to German.
    EXPECT_EQ(LocalizationManager::Localize("settings_title"), "Einstellungen");
}

TEST(LocalizeComponents, AComponentDestroyedAloneLeavesItsTargetAsItWas)
{
    AppWorld world{{.scenes = false}};
    // Both flags have the same content, since the checks compare only the names of the pictures.
    const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><rect width="4" height="4"/></svg>)";
    WriteAsset(world, "ui/test/flag_a.svg", svg);
    WriteAsset(world, "ui/test/flag_b.svg", svg);
    WriteAsset(world, "localization/PicA.json", LanguageFile({{"flag", "ui/test/flag_a"}, {"title", "A"}}));
    WriteAsset(world, "localization/PicB.json", LanguageFile({{"flag", "ui/test/flag_b"}, {"title", "B"}}));
    world.Restart();
    StartManager(world);
    LocalizationManager::SetLocalization("PicA");
    Engine::GameObject& object = *world.Runtime().CreateObject("Both");
    auto& label = object.AddComponent<Engine::UI::Label>();
    auto& image = object.AddComponent<Engine::UI::Image>();
    auto& text = object.AddComponent<Localization::LocalizeRichText>();
    text.SetLocaleKey("title");
    auto& picture = object.AddComponent<Localization::LocalizeImage>();
    picture._key = "flag";
    // The key is written straight into the field, which updates nothing by itself; SetSprite looks
    // it up and shows the picture.
    picture.SetSprite();
    ASSERT_EQ(label.Text(), "A");
    ASSERT_EQ(image.Picture(), "ui/test/flag_a");

    // Only the two localizing components go. The label and the image on the same object live on,
    // which tells this test from the one where the whole screen is destroyed.
    text.Destroy();
    picture.Destroy();
    world.Frames(1);
    LocalizationManager::SetLocalization("PicB");
    // PicB has other values for both keys, so a handler that was still subscribed would have
    // changed the text to "B" and the picture to flag_b.
    EXPECT_EQ(label.Text(), "A");
    EXPECT_EQ(image.Picture(), "ui/test/flag_a");
}

TEST(LocalizeComponents, ASetKeyShowsAtOnce)
{
    AppWorld world{{.scenes = false}};
    StartManager(world);
    Engine::GameObject& object = *world.Runtime().CreateObject("Label");
    auto& label = object.AddComponent<Engine::UI::Label>();
    auto& text = object.AddComponent<Localization::LocalizeText>();
    text.SetLocaleKey("lobby_levels_button");
    // No language change happens after SetLocaleKey, so the call itself must have written the
    // text.
    EXPECT_EQ(label.Text(), "Levels");
}

TEST(LocalizeComponents, ImagesShowThePictureTheTranslationNames)
{
    AppWorld world{{.scenes = false}};
    const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><rect width="4" height="4"/></svg>)";
    WriteAsset(world, "ui/test/flag_a.svg", svg);
    WriteAsset(world, "ui/test/flag_b.svg", svg);
    WriteAsset(world, "localization/PicA.json", LanguageFile({{"flag", "ui/test/flag_a"}}));
    WriteAsset(world, "localization/PicB.json", LanguageFile({{"flag", "ui/test/flag_b"}}));
    // This translation is present, but no file of that name was written.
    WriteAsset(world, "localization/PicC.json", LanguageFile({{"flag", "ui/test/no_such_flag"}}));
    world.Restart();
    StartManager(world);
    LocalizationManager::SetLocalization("PicA");

    Engine::GameObject& object = *world.Runtime().CreateObject("Flag");
    auto& image = object.AddComponent<Engine::UI::Image>();
    auto& localize = object.AddComponent<Localization::LocalizeImage>();
    localize._key = "flag";
    localize.SetSprite();
    EXPECT_EQ(image.Picture(), "ui/test/flag_a");
    // SetSprite is not called again: the component hears of the change and replaces the picture
    // itself.
    LocalizationManager::SetLocalization("PicB");
    EXPECT_EQ(image.Picture(), "ui/test/flag_b");
    LocalizationManager::SetLocalization("PicC");
    EXPECT_EQ(image.Picture(), "") << "a name that is no picture leaves the image without one";
}

} // namespace
