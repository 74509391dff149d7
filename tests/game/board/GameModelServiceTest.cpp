/*
 * Tests how the game's progress and switches are kept in a preferences file: first-run values,
 * saving by each setter, the music event, use through a runtime, and stored indexes outside the
 * level list. The fixture owns a temporary folder, one Preferences on a file in it and a service
 * made on first use. Stored opens the same file anew, so an expectation through it sees what was
 * saved and not what is merely held in memory. Tests that need starting values put them into
 * _prefs before the first Service() call, which is when Init runs.
 */
#include "game/board/GameModelService.hpp"

#include "common/TempDir.hpp"
#include "engine/runtime/Preferences.hpp"
#include "engine/runtime/Runtime.hpp"
#include "game/board/ChaptersListConfig.hpp"
#include "game/board/Utils.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

class GameModelServiceTest : public testing::Test {
protected:
    std::filesystem::path File() const { return _dir / "prefs.json"; }

    // What a fresh run would read from the file.
    int Stored(const std::string& key) const { return Engine::Preferences(File()).GetInt(key, -100); }

    GameModelService& Service()
    {
        // Made on the first call rather than in the fixture's set-up, so that a test can fill
        // _prefs before Init sees it. Later calls return the same service.
        if (!_service) {
            _service = std::make_shared<GameModelService>();
            _service->Init(_prefs);
        }
        return *_service;
    }

    // _dir must stay declared before _prefs: members are initialised in declaration order, and
    // _prefs calls File(), which reads _dir. Destruction runs in reverse, so the folder outlives
    // the preferences.
    TestCommon::TempDir _dir;
    Engine::Preferences _prefs{File()};
    std::shared_ptr<GameModelService> _service;
};

TEST_F(GameModelServiceTest, FirstRunHasIndexesZeroAndEverythingOn)
{
    GameModelService& service = Service();
    EXPECT_EQ(service.CurLevelIdx(), 0);
    EXPECT_EQ(service.LevelIdxToPlay(), 0);
    EXPECT_TRUE(service.Sound());
    EXPECT_TRUE(service.Music());
    EXPECT_TRUE(service.Vibro());
    // The value is -1 and not 0 because 0 is itself a level index.
    EXPECT_EQ(service.FinalLevelWonIdx(), -1) << "the game's end is not reached";
}

TEST_F(GameModelServiceTest, EverySetterWritesAndSavesAtOnce)
{
    GameModelService& service = Service();
    // Stored answers -100 for a missing key, a value no test here writes, so a setter that did not
    // save would fail its comparison.
    service.CurLevelIdx(7);
    EXPECT_EQ(Stored("CurLevelIdx"), 7);
    service.LevelIdxToPlay(5);
    EXPECT_EQ(Stored("LevelIdxToPlay"), 5);
    service.Sound(false);
    EXPECT_EQ(Stored("Sound"), 0);
    service.Music(false);
    EXPECT_EQ(Stored("Music"), 0);
    service.Vibro(false);
    EXPECT_EQ(Stored("Vibro"), 0);
    // Vibro goes off and on again, which checks both written values and leaves one switch on and
    // two off for the new run below.
    service.Vibro(true);
    EXPECT_EQ(Stored("Vibro"), 1);
    service.FinalLevelWonIdx(47);
    EXPECT_EQ(Stored("FinalLevelWonIdx"), 47);

    // A new run reads what was stored.
    Engine::Preferences reread(File());
    auto next = std::make_shared<GameModelService>();
    next->Init(reread);
    EXPECT_EQ(next->CurLevelIdx(), 7);
    EXPECT_EQ(next->LevelIdxToPlay(), 5);
    EXPECT_FALSE(next->Sound());
    EXPECT_FALSE(next->Music());
    EXPECT_TRUE(next->Vibro());
    EXPECT_EQ(next->FinalLevelWonIdx(), 47);
}

TEST_F(GameModelServiceTest, SwitchIsOnOnlyWhenStoredAsExactlyOne)
{
    for (auto [stored, on] : {std::pair{1, true}, {0, false}, {2, false}, {-1, false}}) {
        _prefs.SetInt("Sound", stored);
        _prefs.SetInt("Music", stored);
        _prefs.SetInt("Vibro", stored);
        // A new service for each stored value, since Service() would keep returning the first one.
        // It reads the values from the shared _prefs object, so no Save is needed.
        auto service = std::make_shared<GameModelService>();
        service->Init(_prefs);
        EXPECT_EQ(service->Sound(), on) << stored;
        EXPECT_EQ(service->Music(), on) << stored;
        EXPECT_EQ(service->Vibro(), on) << stored;
    }
    _prefs.SetInt("Sound", 2);
    GameModelService& service = Service();
    EXPECT_FALSE(service.Sound());
    // Switching on replaces the odd 2 with a plain 1, so the switch also reads as on in the next
    // run.
    service.Sound(true);
    EXPECT_EQ(Stored("Sound"), 1);
}

TEST_F(GameModelServiceTest, OnlyTheMusicSetterNotifiesAndItDoesSoEvenWithoutAChange)
{
    GameModelService& service = Service();
    int raised = 0;
    // Starts at -1, which is neither switch value, so a handler that never ran cannot pass for one
    // that read 0 or 1.
    int storedWhenRaised = -1;
    service.MusicChangedState.Add([&] {
        // Stored is read inside the handler, at the moment of the event: if the save came after
        // the event, the file would still hold the old value.
        ++raised;
        storedWhenRaised = Stored("Music");
    });
    // Music is already on by default, so this call changes nothing and must still raise the event.
    service.Music(true);
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(storedWhenRaised, 1) << "the store is saved before the event";
    service.Music(false);
    EXPECT_EQ(raised, 2);
    EXPECT_EQ(storedWhenRaised, 0);
    service.Sound(false);
    service.Vibro(false);
    service.CurLevelIdx(3);
    EXPECT_EQ(raised, 2);
}

TEST_F(GameModelServiceTest, InitThroughTheRuntimeUsesItsPreferencesAndSurvivesSceneLoads)
{
    {
        // Saved by a separate Preferences in its own scope, which is gone before the runtime
        // starts, as an earlier run would be.
        Engine::Preferences earlier(_dir / "prefs.json");
        earlier.SetInt("CurLevelIdx", 4);
        earlier.SetInt("Music", 0);
        earlier.Save();
    }
    Engine::RuntimeSettings settings;
    // The runtime gets the fixture's folder, so its preferences and Stored work on the same
    // prefs.json.
    settings.dataDir = _dir.Path();
    Engine::Runtime runtime(settings);
    runtime.RegisterScene("Next", [](Engine::Runtime&) {});
    GameModelService& service = runtime.CreateObject("GameModelService")->AddComponent<GameModelService>();
    // Taken before the scene load, because a plain C++ reference could not tell afterwards whether
    // the object still exists.
    auto ref = Engine::RefTo(service);
    service.Init(nullptr);
    EXPECT_EQ(service.CurLevelIdx(), 4);
    EXPECT_FALSE(service.Music());
    service.LevelIdxToPlay(2);
    EXPECT_EQ(Stored("LevelIdxToPlay"), 2);
    runtime.LoadScene("Next");
    runtime.RunFrames(1);
    EXPECT_TRUE(ref.IsAlive());
}

TEST_F(GameModelServiceTest, MusicHandlersMaySubscribeFromSeveralThreadsWhileTheSwitchIsRaised)
{
    GameModelService& service = Service();
    constexpr int kThreads = 4;
    constexpr int kEach = 400;
    std::atomic<int> calls{0};
    std::atomic<bool> go{false};
    std::atomic<int> running{kThreads};
    // Sized up front and not resized while the threads run, so each thread can fill its own inner
    // vector without a lock.
    std::vector<std::vector<Engine::Subscription>> handles(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while earlier threads are already
        // running.
        threads.emplace_back([&, t] {
            while (!go.load()) {
                std::this_thread::yield();
            }
            for (int i = 0; i < kEach; ++i) {
                handles[t].push_back(service.MusicChangedState.Subscribe([&] { ++calls; }));
                // Every odd step drops the handle added just before it: i = 1 resets 0, i = 3
                // resets 2. Of its 400 handlers each thread keeps the 200 odd ones.
                if (i % 2 == 1) {
                    handles[t][i - 1].Reset();
                }
            }
            --running;
        });
    }
    bool on = true;
    service.Music(on);
    go = true;
    int raises = 0;
    // Each thread lowers running only after its last subscription, so the event keeps being raised
    // for as long as some thread is still subscribing.
    while (running.load() > 0) {
        on = !on;
        service.Music(on);
        ++raises;
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_GT(raises, 0) << "the event was raised while the threads subscribed";

    // Cleared only after the joins, so the count below comes from a single raise: 4 threads with
    // 200 handlers each make 800.
    calls = 0;
    service.Music(true);
    EXPECT_EQ(calls.load(), kThreads * kEach / 2) << "every handler still subscribed runs once";
    handles.clear();
    EXPECT_EQ(service.MusicChangedState.Count(), 0u);
}

TEST_F(GameModelServiceTest, StoredLevelIndexesOutsideTheListAreKeptAndOnlyProgressRewritesThem)
{
    _prefs.SetInt("CurLevelIdx", 99);
    _prefs.SetInt("LevelIdxToPlay", -3);
    _prefs.Save();
    ChaptersListConfig chapters;
    chapters.ChapterConfigs.push_back(ChapterConfig{.ChapterId = "meadow", .LevelsIds = {"m1", "m2"}});
    chapters.ChapterConfigs.push_back(ChapterConfig{.ChapterId = "town", .LevelsIds = {"t1"}});

    GameModelService& service = Service();
    EXPECT_EQ(service.CurLevelIdx(), 99);
    EXPECT_EQ(service.LevelIdxToPlay(), -3);
    // The list counts levels across chapters: m1 is 0, m2 is 1, t1 is 2. So 99 is brought down to
    // 2 and -3 up to 0.
    EXPECT_EQ(Utils::GetLevelIdByLevelIdx(Utils::NearestValidLevelIdx(service.CurLevelIdx(), chapters), chapters), "t1");
    EXPECT_EQ(Utils::GetLevelIdByLevelIdx(Utils::NearestValidLevelIdx(service.LevelIdxToPlay(), chapters), chapters),
              "m1");
    // These setters save the file, so an index silently corrected in memory would show up in the
    // checks that follow.
    service.Sound(false);
    service.Music(false);
    EXPECT_EQ(Stored("CurLevelIdx"), 99) << "reading the index does not rewrite it";
    EXPECT_EQ(Stored("LevelIdxToPlay"), -3);

    service.LevelIdxToPlay(Utils::NearestValidLevelIdx(service.LevelIdxToPlay(), chapters));
    EXPECT_EQ(Stored("LevelIdxToPlay"), 0);
    EXPECT_EQ(Stored("CurLevelIdx"), 99);
}

} // namespace
