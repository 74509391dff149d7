#include "GameRunFixture.hpp"
#include "KillSwitch.hpp"
#include "ProgressPlan.hpp"
#include "ScratchMount.hpp"
#include "ShippedContent.hpp"
#include "StateDumpView.hpp"

#include "common/TestPaths.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>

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

struct Listing {
    int temporaries = 0;  ///< "prefs.json.tmp..." files, as a save cut short leaves them
    bool damaged = false;
};

Listing ListDataDir(const fs::path& dataDir)
{
    Listing listing;
    for (const fs::directory_entry& entry : fs::directory_iterator(dataDir)) {
        const std::string name = entry.path().filename().string();
        listing.temporaries += name.starts_with("prefs.json.tmp") ? 1 : 0;
        listing.damaged = listing.damaged || name.starts_with("prefs.json.damaged");
    }
    return listing;
}

/// The last lines of a run's console, for a failure message.
std::string Tail(const std::string& output)
{
    constexpr std::size_t kKept = 1500;
    return output.size() <= kKept ? output : "..." + output.substr(output.size() - kKept);
}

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

    static std::vector<std::string> Arguments(const fs::path& dataDir, const fs::path& script,
                                              std::vector<std::string> extra = {})
    {
        std::vector<std::string> argv = {FENCELINE_GAME, "--headless", "--data-dir", dataDir.string(),
                                         "--scene", "GameLevel", "--input-script", script.string()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return argv;
    }
};

/// One data dir played, killed and checked again and again; lanes run side by side on their own data dirs.
struct Lane {
    fs::path folder;
    fs::path data;
    fs::path dumps;
    std::mt19937 random;
    double flipChance = 0.6;   ///< of each settings switch in a run
    StoredProgress stored;     ///< what the file held after the last run
    bool fileSeen = false;     ///< the file once existed; it must never go again
    std::string appId;         ///< the statistics identity, made once: a reset would make another
    int runs = 0;
    int kills = 0;
    int killsLeavingTemporary = 0;
    int levelsWon = 0;
    int switchesFlipped = 0;
    std::vector<std::string> failures;
};

/// Chooses when to kill: at a time after the start (start-up, the first frames), or at a save or a dump of
/// the run, so that kills land in saves, right after them, and anywhere in the level.
KillMoment ChooseMoment(std::mt19937& random, const RunPlan& plan)
{
    using std::chrono::microseconds;
    auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    // Start-up saves the visit count; a win saves the two level indexes one after the other.
    const int saves = static_cast<int>(plan.milestones.size()) + 3;
    switch (uniform(0, 3)) {
    case 0:
        return {KillMoment::Kind::AfterStart, 1, microseconds(uniform(2'000, 400'000))};
    case 1:
        return {KillMoment::Kind::SaveBegun, uniform(1, saves), microseconds(uniform(0, 300))};
    case 2:
        return {KillMoment::Kind::SaveDone, uniform(1, saves), microseconds(uniform(0, 300))};
    default:
        return {KillMoment::Kind::DumpDone, uniform(1, static_cast<int>(plan.milestones.size()) + 1),
                microseconds(uniform(0, 200'000))};
    }
}

class KillLaneRunner {
public:
    KillLaneRunner(const ShippedContent& content, std::map<std::string, std::string> environment)
        : _content(content), _environment(std::move(environment))
    {
    }

    /// A moment for a run that is left alone: one that never comes.
    static KillMoment Never(const RunPlan&) { return {KillMoment::Kind::DumpDone, 1 << 30, {}}; }

    /// One run on the lane's data dir, killed at the moment `choose` picks for its plan; returns whether it was
    /// killed. What is wrong goes to the lane's failures.
    bool Run(Lane& lane, const std::function<KillMoment(const RunPlan&)>& choose)
    {
        ++lane.runs;
        fs::remove_all(lane.dumps);
        fs::create_directories(lane.dumps);
        const RunPlan plan = PlanRun(_content, lane.stored, lane.random, lane.dumps, lane.flipChance);
        const fs::path script = lane.folder / "script.txt";
        plan.script.Write(script);
        const fs::path log = lane.folder / "run.log";
        const KillMoment moment = choose(plan);
        const std::vector<std::string> argv = {FENCELINE_GAME, "--headless", "--data-dir", lane.data.string(),
                                               "--scene", "GameLevel", "--input-script", script.string()};
        const KillOutcome outcome =
            RunAndKill(argv, _environment, log, lane.data, lane.dumps, moment, std::chrono::seconds(60));
        const std::string context = "run " + std::to_string(lane.runs) + " on " + lane.data.string() + " from " +
                                    lane.stored.Describe() + ", " +
                                    "killed " + moment.Describe();
        Check(lane, plan, outcome, context, ReadText(log));
        if (outcome.killed) {
            ++lane.kills;
        }
        return outcome.killed;
    }

private:
    void Check(Lane& lane, const RunPlan& plan, const KillOutcome& outcome, const std::string& context,
               const std::string& output)
    {
        auto fail = [&](const std::string& what) {
            lane.failures.push_back(context + ": " + what + "\n--- console:\n" + Tail(output));
        };
        if (outcome.timedOut) {
            fail("the run did not end within a minute");
        }
        if (!outcome.killed && !outcome.timedOut && !(WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 0)) {
            fail("the run ended by itself with wait status " + std::to_string(outcome.status));
        }
        for (const std::string& line : LinesStartingWith(output, "[Warning] preferences file")) {
            fail("the game found the preferences damaged or unreadable: " + line);
        }
        for (const std::string& line : LinesStartingWith(output, "[Error] preferences")) {
            fail("a save failed: " + line);
        }

        // How far the run got: the dumps it wrote, each after the change of its frame was saved.
        std::size_t steps = 0;
        const StateDumpView start(ReadJson(plan.startDump));
        if (start.Valid()) {
            const StoredProgress read = StoredProgress::FromPrefs(start.Prefs());
            if (read != lane.stored) {
                fail("the game read " + read.Describe() + " from a file that held " + lane.stored.Describe());
            }
            steps = 1;
            for (const Milestone& milestone : plan.milestones) {
                const StateDumpView dump(ReadJson(milestone.dump));
                if (!dump.Valid()) {
                    break;
                }
                const StoredProgress reached = StoredProgress::FromPrefs(dump.Prefs());
                if (reached != milestone.after) {
                    fail("after \"" + milestone.what + "\" the game holds " + reached.Describe() + ", not " +
                         milestone.after.Describe() + " (the script did not play as planned)");
                }
                ++steps;
            }
        }
        for (std::size_t later = steps; later < plan.milestones.size(); ++later) {
            if (fs::exists(plan.milestones[later].dump)) {
                fail("the dump of \"" + plan.milestones[later].what + "\" is there but an earlier one is not");
            }
        }
        if (!outcome.killed && steps != plan.milestones.size() + 1) {
            fail("the run ended by itself after " + std::to_string(steps) + " of " +
                 std::to_string(plan.milestones.size() + 1) + " dumps");
        }

        const fs::path prefsFile = lane.data / "prefs.json";
        if (!fs::exists(prefsFile)) {
            if (lane.fileSeen) {
                fail("prefs.json is gone");
            }
            return;
        }
        lane.fileSeen = true;
        const std::string bytes = ReadText(prefsFile);
        const nlohmann::json prefs = nlohmann::json::parse(bytes, nullptr, false);
        if (!prefs.is_object()) {
            fail("prefs.json is no JSON object: " + bytes.substr(0, 300));
            return;
        }
        const std::string appId = prefs.value("AppId", "");
        if (!lane.appId.empty() && appId != lane.appId) {
            fail("the statistics identity changed from " + lane.appId + " to \"" + appId + "\": the file was reset");
        }
        lane.appId = appId.empty() ? lane.appId : appId;

        // The last step done is `steps` - 1 (its dump is there) or `steps` (done, killed before its dump).
        const StoredProgress stored = StoredProgress::FromPrefs(prefs);
        const StoredProgress& done = plan.After(steps == 0 ? 0 : steps - 1, lane.stored);
        const bool atDone = stored == done;
        const bool atNext = steps > 0 && steps <= plan.milestones.size() && stored == plan.After(steps, lane.stored);
        if (!atDone && !atNext) {
            std::string allowed = done.Describe();
            if (steps > 0 && steps <= plan.milestones.size()) {
                allowed += " or " + plan.After(steps, lane.stored).Describe();
            }
            fail("prefs.json holds " + stored.Describe() + "; after " + std::to_string(steps) +
                 " dumps it may hold " + allowed);
        }

        const Listing listing = ListDataDir(lane.data);
        if (listing.damaged) {
            fail("a prefs.json.damaged file appeared");
        }
        if (listing.temporaries > 1) {
            fail(std::to_string(listing.temporaries) + " temporary preferences files pile up in the data dir");
        }
        if (outcome.killed && listing.temporaries > 0) {
            ++lane.killsLeavingTemporary;
        }
        for (std::size_t step = 1; step < steps; ++step) {
            const std::string& what = plan.milestones[step - 1].what;
            (what.starts_with("level") ? lane.levelsWon : lane.switchesFlipped) += 1;
        }
        lane.stored = stored;
    }

    const ShippedContent& _content;
    std::map<std::string, std::string> _environment;
};

// Every save of a run in turn, the game killed the moment it is done: whatever comes next (the other half of a
// win, say) has not reached the file, so the file shows exactly what a save between two steps leaves.
TEST_F(KillRun, AKillRightAfterAnySaveLeavesAWholeStep)
{
    const ShippedContent& content = Content();
    KillLaneRunner runner(content, Environment());
    Lane lane;
    lane.folder = work.Path();
    lane.data = work / "data";
    lane.dumps = work / "dumps";
    lane.flipChance = 0;  // a run of its start-up saves and a win
    const StoredProgress start{.curLevelIdx = 1, .levelIdxToPlay = 1};
    ASSERT_NE(content.Level(2).id, content.introTutorialId);

    int killed = 0;
    for (int save = 1; save < 20; ++save) {
        fs::remove_all(lane.data);
        fs::create_directories(lane.data);
        WriteText(lane.data / "prefs.json", R"({"CurLevelIdx": 1, "LevelIdxToPlay": 1})");
        lane.stored = start;
        lane.appId.clear();
        const bool wasKilled = runner.Run(lane, [&](const RunPlan&) {
            return KillMoment{KillMoment::Kind::SaveDone, save, std::chrono::microseconds(0)};
        });
        for (const std::string& failure : lane.failures) {
            ADD_FAILURE() << failure;
        }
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
    const int seed = EnvironmentNumber("FENCELINE_KILL_SEED", 15);
    const int laneCount = std::max(1, EnvironmentNumber("FENCELINE_KILL_LANES", 6));
    const ShippedContent& content = Content();
    KillLaneRunner runner(content, Environment());

    std::vector<Lane> lanes(static_cast<std::size_t>(laneCount));
    for (int i = 0; i < laneCount; ++i) {
        Lane& lane = lanes[static_cast<std::size_t>(i)];
        lane.folder = work / ("lane" + std::to_string(i + 1));
        lane.data = lane.folder / "data";
        lane.dumps = lane.folder / "dumps";
        fs::create_directories(lane.data);
        lane.random.seed(static_cast<std::uint32_t>(seed * 1000 + i));
    }

    const Clock::time_point began = Clock::now();
    std::atomic<int> killed{0};
    std::vector<std::thread> threads;
    for (Lane& lane : lanes) {
        threads.emplace_back([&] {
            // A lane stops at its first failure: what follows it would only repeat it.
            while (killed.load() < kills && lane.failures.empty()) {
                if (runner.Run(lane, [&](const RunPlan& plan) { return ChooseMoment(lane.random, plan); })) {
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
        for (const std::string& failure : lane.failures) {
            ADD_FAILURE() << failure;
        }
        laneRuns += lane.runs;
        leaving += lane.killsLeavingTemporary;
        levels += lane.levelsWon;
        switches += lane.switchesFlipped;
    }
    std::printf("kill run (seed %d): %d kills in %d runs on %d data dirs in %.1f s; %d kills left a save's "
                "temporary file; %d levels won and %d switches flipped before the kills\n",
                seed, killed.load(), laneRuns, laneCount, seconds, leaving, levels, switches);
    ASSERT_GE(killed.load(), kills);

    // After it all, a run left alone reads what the last kill left, plays to its end and leaves no temporary.
    for (Lane& lane : lanes) {
        if (!lane.failures.empty()) {
            continue;
        }
        EXPECT_FALSE(runner.Run(lane, KillLaneRunner::Never));
        for (const std::string& failure : lane.failures) {
            ADD_FAILURE() << failure;
        }
        EXPECT_EQ(ListDataDir(lane.data).temporaries, 0) << "temporary files of killed saves stay in " << lane.data;
    }
}

} // namespace
