/*
 * Drives the advertising SDK through whole runs: a unit is initialised, an advert loads over a
 * number of frames, is shown as a card and is closed. The fixture builds a runtime with the SDK as
 * one of its systems and writes the notifications into a journal, whose exact order the tests
 * compare. Time passes only through Frames, 60 of which make one second, so load times and
 * countdowns can be checked to the frame. The last tests cover the stored advertiser identifier
 * and the shared instance.
 */
#include "engine/platform/advertising/AdvertisingSdk.hpp"

#include "common/ForkedChild.hpp"
#include "common/ConsoleCapture.hpp"
#include "common/TempDir.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Label.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>


namespace {

using Engine::Platform::AdUnit;
using Engine::Platform::AdvertError;
using Engine::Platform::AdvertisingSdk;
using Engine::Platform::AdvertisingSdkSettings;

constexpr const char* kKey = "ec622d29";

/// A runtime with the SDK as its system and a journal of every notification.
class SdkFixture : public testing::Test {
protected:
    void Start(AdvertisingSdkSettings settings)
    {
        // The settings are taken by value, so the test's own directory can be filled in here. The
        // runtime gets the same one, and a second Start in a test therefore acts as the next run
        // of one installation.
        settings.dataDir = data.Path();
        // The old run ends before the next starts, as the runtimes nest by the order they are made.
        runtime.reset();
        runtime = std::make_unique<Engine::Runtime>(Engine::RuntimeSettings{.dataDir = data.Path()});
        runtime->RegisterScene("Other", [](Engine::Runtime& r) { r.CreateObject("Thing"); });
        auto system = std::make_shared<AdvertisingSdk>(*runtime, settings);
        // The raw pointer stays valid after this function because the runtime shares ownership of
        // the system. It goes stale when Start replaces the runtime, and is set anew each time.
        sdk = system.get();
        runtime->AddSystem(system);
        sdk->InterstitialAdReadyEvent.Add([this] { journal.push_back("ready"); });
        sdk->InterstitialAdLoadFailedEvent.Add([this](const AdvertError& e) { journal.push_back("load failed: " + e.description); });
        sdk->InterstitialAdOpenedEvent.Add([this] { journal.push_back("opened"); });
        sdk->InterstitialAdShowSucceededEvent.Add([this] { journal.push_back("show succeeded"); });
        sdk->InterstitialAdShowFailedEvent.Add([this](const AdvertError& e) { journal.push_back("show failed: " + e.description); });
        sdk->InterstitialAdClickedEvent.Add([this] { journal.push_back("clicked"); });
        sdk->InterstitialAdClosedEvent.Add([this] { journal.push_back("closed"); });
        sdk->RewardedVideoAvailabilityChangedEvent.Add([this](bool on) { journal.push_back(on ? "rv available" : "rv gone"); });
        sdk->RewardedVideoAdOpenedEvent.Add([this] { journal.push_back("rv opened"); });
        sdk->RewardedVideoAdRewardedEvent.Add([this](const std::string& p) { journal.push_back("rv rewarded " + p); });
        sdk->RewardedVideoAdClosedEvent.Add([this] { journal.push_back("rv closed"); });
        sdk->RewardedVideoAdShowFailedEvent.Add([this](const AdvertError& e) { journal.push_back("rv failed: " + e.description); });
    }

    void Frames(int count) { runtime->RunFrames(count); }

    /// A click on a button, as the input system delivers it.
    static void Click(Engine::UI::Button* button)
    {
        // A fatal assertion leaves only this helper, so the calling test goes on after a null
        // button, without the click.
        ASSERT_NE(button, nullptr);
        button->OnPointer(Engine::UI::PointerEventKind::Click, {});
    }

    TestCommon::ConsoleCapture console;
    TestCommon::TempDir data;
    // Declared after the console and the directory, so it is destroyed before them.
    std::unique_ptr<Engine::Runtime> runtime;
    AdvertisingSdk* sdk = nullptr;
    std::vector<std::string> journal;
};

TEST_F(SdkFixture, AnInterstitialIsReadyTheSetTimeAfterItsLoad)
{
    Start({});
    EXPECT_EQ(sdk->Settings().interstitialLoadSeconds, 3);
    sdk->Init(kKey, AdUnit::Interstitial);
    sdk->LoadInterstitial();
    sdk->LoadInterstitial();  // already loading: nothing more
    // Three seconds are 180 frames. After 179 the advert must still be loading, and the next frame
    // completes it.
    Frames(179);
    EXPECT_FALSE(sdk->IsInterstitialReady());
    Frames(1);
    EXPECT_TRUE(sdk->IsInterstitialReady());
    // One entry for two load calls shows that the second neither restarted the timer nor queued
    // another advert.
    EXPECT_EQ(journal, std::vector<std::string>{"ready"});
}

TEST_F(SdkFixture, TimersStandStillWhilePaused)
{
    Start({.interstitialLoadSeconds = 1});
    sdk->Init(kKey, AdUnit::Interstitial);
    sdk->LoadInterstitial();
    sdk->SetPause(true);
    // Twice the one-second load time passes while paused, so a timer that kept running would have
    // finished by now.
    Frames(120);
    EXPECT_FALSE(sdk->IsInterstitialReady());
    sdk->SetPause(false);
    Frames(60);
    EXPECT_TRUE(sdk->IsInterstitialReady());
}

TEST_F(SdkFixture, LoadingBeforeTheUnitStartsFails)
{
    Start({});
    // The failure arrives as an event with a description, not as an exception.
    sdk->LoadInterstitial();
    EXPECT_EQ(journal, std::vector<std::string>{"load failed: the interstitial ad unit is not initialised"});
    EXPECT_FALSE(sdk->IsInitialized(AdUnit::Interstitial));
}

TEST_F(SdkFixture, AShownInterstitialIsACardWithACloseControlAfterItsCountdown)
{
    Start({.interstitialLoadSeconds = 0, .closeCountdownSeconds = 2});
    sdk->Init(kKey, AdUnit::Interstitial);
    // With a load time of 0 the advert is ready before this call returns, so it can be shown
    // without running a frame.
    sdk->LoadInterstitial();
    sdk->ShowInterstitial("Game_Screen_Hint_Button");
    EXPECT_FALSE(sdk->IsInterstitialReady()) << "a shown interstitial is used up";
    ASSERT_NE(sdk->Card(), nullptr);
    Engine::GameObject* root = sdk->Card()->Root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetComponent<Engine::UI::Canvas>()->SortingOrder(), Engine::Platform::AdvertCard::SortingOrder);
    auto* title = root->FindByPath("Backdrop/Panel/Title")->GetComponent<Engine::UI::Label>();
    EXPECT_EQ(title->Text(), "Advertisement");
    EXPECT_EQ(sdk->Card()->CountdownText(), "2");
    EXPECT_FALSE(sdk->Card()->CloseAvailable());
    EXPECT_FALSE(root->FindChild("Close")->ActiveSelf());

    // A click on the backdrop is reported as a click on the advert. It does not close the card,
    // whose countdown goes on below.
    Click(sdk->Card()->BackdropButton());
    // The countdown of 2 reads "1" after 60 frames and is empty after 120, when the close control
    // becomes active.
    Frames(60);
    EXPECT_EQ(sdk->Card()->CountdownText(), "1");
    Frames(60);
    EXPECT_TRUE(sdk->Card()->CloseAvailable());
    EXPECT_EQ(sdk->Card()->CountdownText(), "");
    EXPECT_TRUE(root->FindChild("Close")->ActiveSelf());

    Click(sdk->Card()->CloseButton());
    EXPECT_EQ(sdk->Card(), nullptr);
    EXPECT_FALSE(sdk->Showing());
    // The SDK lets go of the card at once, but its game object is looked up only after one more
    // frame.
    Frames(1);
    EXPECT_FALSE(runtime->FindObject("AdvertCard"));
    EXPECT_EQ(journal, (std::vector<std::string>{"ready", "opened", "show succeeded", "clicked", "closed"}));
}

TEST_F(SdkFixture, ShowingWithoutAReadyAdvertOrOverAnotherFails)
{
    Start({.interstitialLoadSeconds = 0, .rewardedVideoLoadSeconds = 0});
    sdk->Init(kKey, AdUnit::Interstitial);
    sdk->ShowInterstitial("a");
    sdk->Init(kKey, AdUnit::RewardedVideo);
    sdk->ShowRewardedVideo("b");
    sdk->LoadInterstitial();
    sdk->ShowInterstitial("c");
    // Show "a" fails because nothing was loaded. Initialising the video unit makes a video
    // available at once, and show "b" uses it up, hence "rv gone" before "rv opened". The
    // interstitial can still load behind the open video, but show "c" is refused.
    EXPECT_EQ(journal, (std::vector<std::string>{"show failed: no interstitial is loaded", "rv available", "rv gone",
                                                 "rv opened", "ready", "show failed: an advert is already showing"}));
    EXPECT_TRUE(sdk->IsInterstitialReady()) << "the failed show left the loaded interstitial";
}

TEST_F(SdkFixture, ARewardedVideoRewardsAWatchedShowingAndComesBackLater)
{
    Start({.rewardedVideoLoadSeconds = 1, .closeCountdownSeconds = 1});
    sdk->Init(kKey, AdUnit::RewardedVideo);
    EXPECT_FALSE(sdk->IsRewardedVideoAvailable());
    Frames(60);
    ASSERT_TRUE(sdk->IsRewardedVideoAvailable());
    sdk->ShowRewardedVideo("Victory_Screen_Next_Button");
    EXPECT_FALSE(sdk->IsRewardedVideoAvailable());
    // One second runs out the countdown, so the video counts as watched. The reward carries the
    // placement name given to the show call and comes before the closing notification.
    Frames(60);
    Click(sdk->Card()->CloseButton());
    EXPECT_EQ(journal, (std::vector<std::string>{"rv available", "rv gone", "rv opened",
                                                 "rv rewarded Victory_Screen_Next_Button", "rv closed"}));
    // The next video needs its one-second load time again, and has had it after these 60 frames.
    Frames(60);
    EXPECT_TRUE(sdk->IsRewardedVideoAvailable());
}

TEST_F(SdkFixture, AVideoClosedBeforeItsEndGivesNoReward)
{
    Start({.rewardedVideoLoadSeconds = 0, .closeCountdownSeconds = 5});
    sdk->Init(kKey, AdUnit::RewardedVideo);
    sdk->ShowRewardedVideo("p");
    // CloseAdvert does not wait for the countdown: no frame has run of the five seconds. The
    // second call returns false, as no advert is left to close.
    EXPECT_TRUE(sdk->CloseAdvert());
    EXPECT_FALSE(sdk->CloseAdvert());
    // No reward appears between opening and closing. The last entry is the next video, available
    // at once with a load time of 0.
    EXPECT_EQ(journal, (std::vector<std::string>{"rv available", "rv gone", "rv opened", "rv closed", "rv available"}));
}

TEST_F(SdkFixture, TheCardStaysOverTheNextScene)
{
    Start({.rewardedVideoLoadSeconds = 0});
    sdk->Init(kKey, AdUnit::RewardedVideo);
    sdk->ShowRewardedVideo("p");
    runtime->LoadScene("Other");
    Frames(2);
    ASSERT_NE(sdk->Card(), nullptr);
    EXPECT_NE(sdk->Card()->Root(), nullptr);
    // Finding the object that only the "Other" scene creates proves that the scene really changed
    // while the card stayed up.
    EXPECT_TRUE(runtime->FindObject("Thing"));
}

TEST_F(SdkFixture, ApplicationKeysMustBeEightHexadecimalDigits)
{
    Start({});
    // Apart from the empty key, these are one digit short, one digit long, the right length with a
    // "g" in it, and a plain word.
    for (const char* bad : {"", "ec622d2", "ec622d291", "ec622d2g", "secretkey"}) {
        try {
            sdk->Init(bad, AdUnit::Interstitial);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const std::invalid_argument& error) {
            // An empty string is found at position 0 of every text, so the search would always
            // fail the test for an empty key.
            if (*bad != '\0') {
                EXPECT_EQ(std::string(error.what()).find(bad), std::string::npos) << "the message quotes the key";
            }
        }
    }
    EXPECT_FALSE(sdk->IsInitialized(AdUnit::Interstitial));
    // Upper-case digits are accepted too, and the refused keys before have not spoilt the unit for
    // a good one.
    sdk->Init("EC622D29", AdUnit::Interstitial);
    EXPECT_TRUE(sdk->IsInitialized(AdUnit::Interstitial));
}

/// 8-4-4-4-12 lower-case hexadecimal digits, version 4, variant 10xx.
bool IsVersion4Identifier(const std::string& id)
{
    if (id.size() != 36) {
        return false;
    }
    for (std::size_t i = 0; i < id.size(); ++i) {
        // Eight digits fill positions 0 to 7, so the first dash is at 8; each group of four then
        // puts the next one 5 further on.
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        bool hex = (id[i] >= '0' && id[i] <= '9') || (id[i] >= 'a' && id[i] <= 'f');
        if (dash ? id[i] != '-' : !hex) {
            return false;
        }
    }
    // Position 14 opens the third group and holds the version. Position 19 opens the fourth, where
    // the bits 10xx allow only 8, 9, a and b.
    return id[14] == '4' && std::string("89ab").find(id[19]) != std::string::npos;
}

TEST_F(SdkFixture, TheAdvertiserIdentifierIsKeptPerInstallation)
{
    Start({});
    std::string id = sdk->AdvertiserIdentifier();
    EXPECT_TRUE(IsVersion4Identifier(id)) << id;
    EXPECT_EQ(Engine::Platform::AdvertiserIdentifier(*runtime), id) << "the runtime's identifier source";

    Start({});
    EXPECT_EQ(sdk->AdvertiserIdentifier(), id) << "the next run of the same installation";

    TestCommon::TempDir other;
    // The runtime is the same and only the directory differs, so the identifier must depend on the
    // directory.
    AdvertisingSdk elsewhere(*runtime, {.dataDir = other.Path()});
    EXPECT_NE(elsewhere.AdvertiserIdentifier(), id);
}

TEST_F(SdkFixture, AFifoInPlaceOfTheIdentifierFileIsNotWaitedOn)
{
    ASSERT_EQ(mkfifo((data / "advertiser-id").c_str(), 0666), 0);
    // Opening a FIFO to read normally blocks until a writer comes, and none ever does here. The
    // child process and its five-second limit turn such a hang into a failed test.
    TestCommon::ChildOutcome outcome = TestCommon::RunInChild(
        [&] {
            Engine::Runtime child(Engine::RuntimeSettings{.dataDir = data.Path()});
            AdvertisingSdk own(child, {.dataDir = data.Path()});
            std::string id = own.AdvertiserIdentifier();
            auto warnings = console.Texts(Engine::LogType::Warning);
            // The child's console capture is a copy the parent cannot see, so the first warning
            // travels back in the output, after the identifier and a line break.
            return id + "\n" + (warnings.empty() ? std::string() : warnings[0]);
        },
        {.seconds = 5});
    ASSERT_TRUE(outcome.finished) << outcome.failure;
    std::string id = outcome.output.substr(0, outcome.output.find('\n'));
    EXPECT_TRUE(IsVersion4Identifier(id)) << id;
    EXPECT_NE(outcome.output.find("advertiser identifier in " + (data / "advertiser-id").string() +
                                  " cannot be read (it is a FIFO"),
              std::string::npos)
        << outcome.output;
    // The word struct is needed because stat is also the name of the function called next.
    struct stat info {};
    ASSERT_EQ(stat((data / "advertiser-id").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "left in place";
}

TEST_F(SdkFixture, OfAddsOneSdkToARuntime)
{
    // Start is not used, as it would add an SDK itself. Here Of must create one and take the data
    // directory from the runtime.
    runtime = std::make_unique<Engine::Runtime>(Engine::RuntimeSettings{.dataDir = data.Path()});
    AdvertisingSdk& first = AdvertisingSdk::Of(*runtime);
    EXPECT_EQ(&AdvertisingSdk::Of(*runtime), &first);
    EXPECT_EQ(first.Settings().dataDir, data.Path());
}

} // namespace
