/*
 * Drives the game-over screen in a headless world and checks its picture, its text, its two
 * buttons and its handling of missing actions. The fixture opens the screen from its template, and
 * Show passes it handlers that raise skips and retries, so a test can tell from the counters which
 * button acted. Show also runs 20 frames before a test looks or clicks.
 */
#include "app/screens/ScreenWorld.hpp"

#include "app/screens/GameOverScreen.hpp"
#include "core/errors/SystemExceptions.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Label.hpp"

#include <gtest/gtest.h>

namespace {

using ScreenTest::ScreenWorld;

constexpr const char* kRetry = "SafeArea/Panel/RetryButton";
constexpr const char* kSkip = "SafeArea/Panel/SkipButton";

class GameOverFixture : public testing::Test {
protected:
    void Show(bool offerSkip)
    {
        screen.Show("skins/Meadow/MeadowZombieEndScreen", "battle_lose_screen_text_Meadow", offerSkip,
                    [this] { ++skips; }, [this] { ++retries; });
        world.Frames(20);
    }

    // Declared before screen because members are initialised in order: Open needs a finished
    // world.
    ScreenWorld world;
    GameOverScreen& screen = world.Open<GameOverScreen>("ui/screens/GameOverScreen");
    int skips = 0;
    int retries = 0;
};

TEST_F(GameOverFixture, ShowsTheZombieSkinPictureAndTheLocalizedText)
{
    EXPECT_FALSE(world.Root().ActiveInHierarchy());
    Show(true);
    ASSERT_TRUE(screen._unitImage);
    EXPECT_EQ(screen._unitImage->Name(), "MeadowZombieEndScreen");
    // Comparing addresses proves the picture hangs under this very object, which a matching name
    // would not.
    EXPECT_EQ(screen._unitImage->Parent(), &world.Find("SafeArea/Panel/SkinPicture"));
    EXPECT_EQ(screen._bySkinLoseText->Text(), "The zombies broke into the farm...");
    EXPECT_EQ(world.App().Console().Texts(Engine::LogType::Error), std::vector<std::string>{});
}

struct SkipCase {
    const char* name;
    bool offerSkip;
};

class GameOverButtons : public GameOverFixture, public testing::WithParamInterface<SkipCase> {};

TEST_P(GameOverButtons, SkipIsOfferedExactlyWhenAskedAndEachButtonCallsItsActionOncePerClick)
{
    bool offerSkip = GetParam().offerSkip;
    Show(offerSkip);
    EXPECT_EQ(world.Shown(kSkip), offerSkip);
    EXPECT_TRUE(world.Shown(kRetry));

    world.Click(kRetry);
    EXPECT_EQ(retries, 1);
    EXPECT_EQ(skips, 0);
    // Where the skip button is (or would be): a hidden button is never clicked.
    world.Click(kSkip);
    // Without a skip button the click still lands on its place. Neither counter may move then, so
    // the spot must not pass the click on to retry.
    EXPECT_EQ(skips, offerSkip ? 1 : 0);
    EXPECT_EQ(retries, 1);
    world.Click(kRetry);
    EXPECT_EQ(retries, 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, GameOverButtons, testing::Values(SkipCase{"WithSkip", true}, SkipCase{"Tutorial", false}),
                         [](const testing::TestParamInfo<SkipCase>& param) { return std::string(param.param.name); });

TEST_F(GameOverFixture, HideRemovesBothHandlersAndDestroysTheSkinPicture)
{
    Show(true);
    // A second reference to the same object: it shows that the picture itself is gone, while the
    // check on _unitImage alone could pass if the field were merely cleared.
    Engine::ObjectRef picture = screen._unitImage;
    screen.Hide();
    world.Frames(1);
    EXPECT_FALSE(world.Root().ActiveInHierarchy());
    EXPECT_FALSE(screen._unitImage);
    EXPECT_FALSE(picture);
    EXPECT_EQ(screen._retryLevelButton->ListenerCount(), 0u);
    EXPECT_EQ(screen._skipByAdsButton->ListenerCount(), 0u);
}

TEST_F(GameOverFixture, MissingActionsAreRefusedByName)
{
    // skip and retry say which handlers are passed in; refused is the parameter name the exception
    // must carry.
    struct Case {
        bool offerSkip;
        bool skip;
        bool retry;
        const char* refused;
    };
    for (const Case& c : {Case{true, false, true, "skipByAdsHandler"}, Case{false, true, false, "retryLevelAction"},
                          Case{true, true, false, "retryLevelAction"}}) {
        // An empty std::function stands for a missing action.
        std::function<void()> skip = c.skip ? std::function<void()>([] {}) : std::function<void()>();
        std::function<void()> retry = c.retry ? std::function<void()>([] {}) : std::function<void()>();
        try {
            screen.Show("skins/Meadow/MeadowZombieEndScreen", "battle_lose_screen_text_Meadow", c.offerSkip, skip, retry);
            ADD_FAILURE() << "a missing " << c.refused << " was taken";
        } catch (const Quillhaven::QuillCore::ArgumentNullException& error) {
            EXPECT_EQ(error.ParamName(), c.refused);
        }
        // A refused Show leaves the screen hidden, so the next case starts from the same state.
        EXPECT_FALSE(world.Root().ActiveInHierarchy());
    }
    // In a tutorial level the skip button is hidden, so no skip handler is needed.
    screen.Show("skins/Meadow/MeadowZombieEndScreen", "battle_lose_screen_text_Meadow", false, {}, [this] { ++retries; });
    world.Frames(20);
    world.Click(kRetry);
    EXPECT_EQ(retries, 1);
}

} // namespace
