#include "GameRunFixture.hpp"
#include "KillLane.hpp"
#include "KillSwitch.hpp"
#include "ProgressPlan.hpp"
#include "ScratchMount.hpp"
#include "robot/ShippedContent.hpp"

#include "common/TestPaths.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The game killed at any moment while it changes the player's progress, and saving on a disk that is full or
// cannot be written: the preferences file stays whole and holds what was saved.

namespace {

namespace fs = std::filesystem;
using namespace E2E;
using Clock = std::chrono::steady_clock;

int EnvironmentNumber(const char* name, int fallback)
{
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::atoi(text) : fallback;
}

/// FENCELINE_KILL_SEED when it is set (to replay a run that failed), else a new one each time, so that runs
/// in CI try other moments; printed either way.
std::uint32_t KillSeed()
{
    static const std::uint32_t seed = [] {
        const char* text = std::getenv("FENCELINE_KILL_SEED");
        const std::uint32_t chosen = text != nullptr && *text != '\0'
                                         ? static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10))
                                         : std::random_device{}();
        std::printf("kill runs: seed %u (FENCELINE_KILL_SEED=%u replays the same choices)\n", chosen, chosen);
        std::fflush(stdout);
        return chosen;
    }();
    return seed;
}

/// A console that goes through a FIFO to a thread of the test instead of into a file: a file size limit on the
/// game stops its writes to files, not to pipes. Opened for writing too, so that it never reads an end of file
/// before the game has opened it, and read until Stop, after the game ended.
class ConsolePipe {
public:
    explicit ConsolePipe(fs::path fifo) : _fifo(std::move(fifo))
    {
        if (::mkfifo(_fifo.c_str(), 0600) != 0 && errno != EEXIST) {
            throw std::runtime_error("cannot make the FIFO " + _fifo.string());
        }
        _fd = ::open(_fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (_fd < 0) {
            throw std::runtime_error("cannot open the FIFO " + _fifo.string());
        }
        _reader = std::thread([this] {
            for (bool last = false; !last;) {
                last = _stop.load();
                pollfd wait{_fd, POLLIN, 0};
                ::poll(&wait, 1, last ? 0 : 50);
                char chunk[65536];
                for (ssize_t n; (n = ::read(_fd, chunk, sizeof chunk)) > 0;) {
                    _text.append(chunk, static_cast<std::size_t>(n));
                }
            }
        });
    }
    ~ConsolePipe()
    {
        Stop();
        ::close(_fd);
    }
    ConsolePipe(const ConsolePipe&) = delete;
    ConsolePipe& operator=(const ConsolePipe&) = delete;

    const fs::path& Path() const { return _fifo; }
    /// Everything the game wrote; call once it has ended.
    const std::string& Stop()
    {
        if (_reader.joinable()) {
            _stop = true;
            _reader.join();
        }
        return _text;
    }

private:
    fs::path _fifo;
    int _fd = -1;
    std::atomic<bool> _stop{false};
    std::string _text;
    std::thread _reader;
};

class KillRun : public GameRun {
protected:
    static const ShippedContent& Content()
    {
        static const ShippedContent content = ShippedContent::Load(TestCommon::AssetsDir());
        return content;
    }

    std::map<std::string, std::string> Environment() const
    {
        return {{"FENCELINE_STATS_URL", sink.BaseUrl() + "/event"},
                {"FENCELINE_FLOGS_URL", sink.BaseUrl() + "/addlog"},
                {"LC_ALL", "en_US.UTF-8"}};
    }

    Lane MakeLane(const std::string& name, std::uint32_t salt) const
    {
        Lane lane;
        lane.folder = work / name;
        lane.data = lane.folder / "data";
        lane.dumps = lane.folder / "dumps";
        fs::create_directories(lane.data);
        lane.random.seed(KillSeed() + salt);
        return lane;
    }

    static void ReportFailures(const Lane& lane)
    {
        for (const std::string& failure : lane.failures) {
            ADD_FAILURE() << "seed " << KillSeed() << ", " << failure;
        }
    }
};

// Every save of a run in turn, the game killed the moment it is done: whatever comes next has not reached the
// file, so the file shows exactly what a save between two steps leaves (a win once stored its two level indexes
// in two saves, and a kill between them sent the player back to the level just won).
TEST_F(KillRun, AKillRightAfterAnySaveLeavesAWholeStep)
{
    const ShippedContent& content = Content();
    KillLaneRunner runner(content, Environment());
    Lane lane = MakeLane("lane", 0);
    lane.flipChance = 0;  // a run of its start-up saves and a win
    const StoredProgress start{.curLevelIdx = 1, .levelIdxToPlay = 1};
    ASSERT_NE(content.Level(2).id, content.introTutorialId);

    int killed = 0;
    for (int save = 1; save < 20; ++save) {
        fs::remove_all(lane.data);
        fs::create_directories(lane.data);
        WriteText(lane.data / "prefs.json", R"({"CurLevelIdx": 1, "LevelIdxToPlay": 1})");
        lane.TakeStoredFromFile();
        ASSERT_EQ(lane.stored, start);
        const bool wasKilled = runner.Run(lane, [&](const RunPlan&) {
            return KillMoment{KillMoment::Kind::SaveDone, save, std::chrono::microseconds(0)};
        });
        ReportFailures(lane);
        if (!wasKilled || !lane.failures.empty()) {
            break;
        }
        ++killed;
    }
    EXPECT_GE(killed, 2) << "a start-up save and the win";
    EXPECT_EQ(lane.stored, (StoredProgress{.curLevelIdx = 2, .levelIdxToPlay = 2}))
        << "the last run, left to its end, won level 2";
}

TEST_F(KillRun, ProgressSurvivesSeededKillsAtAnyMoment)
{
    const int kills = EnvironmentNumber("FENCELINE_KILLS", 200);
    const int laneCount = std::max(1, EnvironmentNumber("FENCELINE_KILL_LANES", 6));
    const ShippedContent& content = Content();
    KillLaneRunner runner(content, Environment());

    std::vector<Lane> lanes;
    for (int i = 0; i < laneCount; ++i) {
        lanes.push_back(MakeLane("lane" + std::to_string(i + 1), static_cast<std::uint32_t>(i)));
    }

    const Clock::time_point began = Clock::now();
    std::atomic<int> killed{0};
    std::vector<std::thread> threads;
    for (Lane& lane : lanes) {
        threads.emplace_back([&] {
            // A lane stops at its first failure: what follows it would only repeat it.
            while (killed.load() < kills && lane.failures.empty()) {
                if (runner.Run(lane, [&](const RunPlan& plan) { return ChooseMoment(lane.random, plan, false); })) {
                    ++killed;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - began).count();

    int laneRuns = 0;
    int leaving = 0;
    int levels = 0;
    int switches = 0;
    for (const Lane& lane : lanes) {
        ReportFailures(lane);
        laneRuns += lane.runs;
        leaving += lane.killsLeavingTemporary;
        levels += lane.levelsWon;
        switches += lane.switchesFlipped;
    }
    std::printf("kill run (seed %u): %d kills in %d runs on %d data dirs in %.1f s; %d kills left a save's "
                "temporary file; %d levels won and %d switches flipped before the kills\n",
                KillSeed(), killed.load(), laneRuns, laneCount, seconds, leaving, levels, switches);
    ASSERT_GE(killed.load(), kills);

    // After it all, a run left alone reads what the last kill left, plays to its end and leaves no temporary.
    for (Lane& lane : lanes) {
        if (!lane.failures.empty()) {
            continue;
        }
        EXPECT_FALSE(runner.Run(lane, KillLaneRunner::Never));
        ReportFailures(lane);
        EXPECT_EQ(ListDataDir(lane.data).temporaries, 0) << "temporary files of killed saves stay in " << lane.data;
    }
}

/// A data dir that stops taking saves after one run that saved: killed at random moments and left to play to
/// its end, the game says it cannot save, plays on in memory and keeps the file as it was; once the dir takes
/// saves again, the next run saves its progress.
class BlockedDataDir : public KillRun {
protected:
    void PlayWhileBlocked(Lane& lane, const std::function<void()>& block, const std::function<void()>& unblock)
    {
        KillLaneRunner runner(Content(), Environment());
        WriteText(lane.data / "prefs.json", R"({"CurLevelIdx": 1, "LevelIdxToPlay": 1})");
        lane.TakeStoredFromFile();
        ASSERT_FALSE(runner.Run(lane, KillLaneRunner::Never));
        ReportFailures(lane);
        ASSERT_TRUE(lane.failures.empty());
        const StoredProgress saved = lane.stored;
        ASSERT_EQ(saved.levelIdxToPlay, 2) << "the first run won a level and saved it";

        block();
        if (IsSkipped()) {
            return;
        }
        lane.savesFail = true;
        const int kills = EnvironmentNumber("FENCELINE_BLOCKED_KILLS", 20);
        while (lane.kills < kills && lane.failures.empty()) {
            runner.Run(lane, [&](const RunPlan& plan) { return ChooseMoment(lane.random, plan, true); });
        }
        if (lane.failures.empty()) {
            EXPECT_FALSE(runner.Run(lane, KillLaneRunner::Never)) << "a run left alone plays to its end";
        }
        ReportFailures(lane);
        ASSERT_TRUE(lane.failures.empty());
        EXPECT_EQ(lane.stored, saved);
        std::printf("%s: %d kills in %d runs\n", lane.data.string().c_str(), lane.kills, lane.runs);

        unblock();
        lane.savesFail = false;
        EXPECT_FALSE(runner.Run(lane, KillLaneRunner::Never));
        ReportFailures(lane);
        EXPECT_EQ(lane.stored.levelIdxToPlay, 3) << "saves work again";
    }
};

TEST_F(BlockedDataDir, FullKeepsWhatWasSavedAndTheGamePlaysOn)
{
    Lane lane = MakeLane("full", 100);
    std::string why;
    // Room for the game's few small files, not for a filler on top of them.
    std::unique_ptr<ScratchMount> mount = ScratchMount::SmallTmpfs(lane.data, 256 * 1024, why);
    if (!mount) {
        GTEST_SKIP() << "no full data dir to play on: " << why
                     << "; DataDirThatTakesNoMoreBytes plays on a file size limit instead";
    }
    const fs::path filler = lane.data / "filler";
    PlayWhileBlocked(
        lane, [&] { FillUp(filler); }, [&] { fs::remove(filler); });
}

TEST_F(BlockedDataDir, ReadOnlyKeepsWhatWasSavedAndTheGamePlaysOn)
{
    Lane lane = MakeLane("read-only", 200);
    std::unique_ptr<ScratchMount> mount;
    std::string why;
    PlayWhileBlocked(
        lane,
        [&] {
            mount = ScratchMount::ReadOnly(lane.data, why);
            if (!mount) {
                GTEST_SKIP() << "the data dir cannot be made read-only: " << why;
            }
        },
        [&] { mount->Release(); });
}

// Where no small file system can be mounted, a file size limit of 0 stands in for a full disk: every write to a
// file fails (with EFBIG rather than ENOSPC; the game ignores SIGXFSZ, or the first such write would end it).
// The runs write no dumps, since those would fail too; the game must still say why it cannot save, play its
// script to the end, and keep the file it saved before.
TEST_F(KillRun, DataDirThatTakesNoMoreBytesKeepsWhatWasSaved)
{
    Lane lane = MakeLane("limited", 300);
    const fs::path prefsFile = lane.data / "prefs.json";
    WriteText(prefsFile, R"({"CurLevelIdx": 1, "LevelIdxToPlay": 1})");
    const RunResult first = Run({"--headless", "--data-dir", lane.data.string(), "--frames", "5"});
    ASSERT_EQ(first.exitCode, 0) << first.output;
    const std::string saved = ReadText(prefsFile);
    ASSERT_NE(saved.find("VisitsKey"), std::string::npos) << "the first run saved its visit";

    const int kills = EnvironmentNumber("FENCELINE_BLOCKED_KILLS", 20) / 2;
    int killed = 0;
    int limitedRuns = 0;
    for (bool alone = false; !alone; ++limitedRuns) {
        alone = killed >= kills;
        const RunPlan plan = PlanRun(Content(), StoredProgress::FromPrefs(nlohmann::json::parse(saved)),
                                     lane.random, {}, 0.6);
        const fs::path script = lane.folder / "script.txt";
        plan.script.Write(script);
        const KillMoment moment =
            alone ? KillLaneRunner::Never(plan)
                  : KillMoment{KillMoment::Kind::AfterStart, 1,
                               std::chrono::microseconds(std::uniform_int_distribution<int>(2'000, 900'000)(lane.random))};
        ConsolePipe console(lane.folder / "console");
        const std::vector<std::string> argv = {"/bin/sh", "-c", "ulimit -f 0 && exec \"$0\" \"$@\"",
                                               FENCELINE_GAME, "--headless", "--data-dir", lane.data.string(),
                                               "--scene", "GameLevel", "--input-script", script.string()};
        const KillOutcome outcome = RunAndKill(argv, Environment(), console.Path(), lane.data, lane.folder, moment,
                                               std::chrono::seconds(60));
        const std::string& output = console.Stop();
        const std::string context = "seed " + std::to_string(KillSeed()) + ", run " + std::to_string(limitedRuns + 1) +
                                    " killed " + moment.Describe() + "\n--- console:\n" +
                                    output.substr(output.size() > 1500 ? output.size() - 1500 : 0);
        ASSERT_FALSE(outcome.timedOut) << context;
        killed += outcome.killed ? 1 : 0;
        if (!outcome.killed) {
            ASSERT_TRUE(WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 0)
                << "wait status " << outcome.status << ", " << context;
            EXPECT_FALSE(
                LinesStartingWith(output, "[Error] preferences cannot be saved to " + prefsFile.string()).empty())
                << context;
        }
        ASSERT_EQ(ReadText(prefsFile), saved) << context;
        const Listing listing = ListDataDir(lane.data);
        ASSERT_FALSE(listing.damaged) << context;
        ASSERT_LE(listing.temporaries, 1) << context;
    }
    std::printf("%s: %d kills in %d runs\n", lane.data.string().c_str(), killed, limitedRuns);
}

} // namespace
