/*
 * Plays planned runs of the game on one lasting data dir, kills them at chosen moments and checks
 * that the preferences file still holds a state the plan allows. A Lane carries what the file is
 * known to hold from run to run; TakeStoredFromFile sets that from the disk. KillLaneRunner::Run
 * makes a plan from it, runs the game and hands the result to Check, which compares dumps, console
 * and file and then moves the lane on to what it found. Failures are collected in the lane instead
 * of ending the run.
 */
#include "KillLane.hpp"

#include "GameProcess.hpp"
#include "robot/StateDumpView.hpp"

#include <nlohmann/json.hpp>

#include <sys/wait.h>

namespace E2E {

namespace fs = std::filesystem;

namespace {

/// The last lines of a run's console, for a failure message.
std::string Tail(const std::string& output)
{
    constexpr std::size_t kKept = 1500;
    return output.size() <= kKept ? output : "..." + output.substr(output.size() - kKept);
}

} // namespace

// Counts leftover temporary files and notes whether a damaged copy was set aside. Both are told by
// the start of the name, so a suffix after it does not matter.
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

void Lane::TakeStoredFromFile()
{
    const fs::path file = data / "prefs.json";
    fileSeen = fs::exists(file);
    // Without a file the text is empty, which does not parse, so the lane then starts from default
    // progress and an unknown identity.
    storedBytes = fileSeen ? ReadText(file) : "";
    const nlohmann::json prefs = nlohmann::json::parse(storedBytes, nullptr, false);
    stored = prefs.is_object() ? StoredProgress::FromPrefs(prefs) : StoredProgress{};
    appId = prefs.is_object() ? prefs.value("AppId", "") : "";
}

// Draws the kind of moment, then which occurrence of it to wait for, and then a delay after it.
// The bounds of uniform are inclusive on both sides.
KillMoment ChooseMoment(std::mt19937& random, const RunPlan& plan, bool savesFail)
{
    using std::chrono::microseconds;
    auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    // Start-up saves the visit count; each milestone is one save.
    const int saves = static_cast<int>(plan.milestones.size()) + 2;
    // Where saves fail, 3 * uniform(0, 1) gives 0 or 3, so only the kinds that do not wait for a
    // save are drawn.
    switch (savesFail ? 3 * uniform(0, 1) : uniform(0, 3)) {
    case 0:
        return {KillMoment::Kind::AfterStart, 1, microseconds(uniform(2'000, 400'000))};
    case 1:
        return {KillMoment::Kind::SaveBegun, uniform(1, saves), microseconds(uniform(0, 300))};
    case 2:
        return {KillMoment::Kind::SaveDone, uniform(1, saves), microseconds(uniform(0, 300))};
    default:
        // One dump at the start and one for each milestone: with 4 milestones the number lies
        // between 1 and 5.
        return {KillMoment::Kind::DumpDone, uniform(1, static_cast<int>(plan.milestones.size()) + 1),
                microseconds(uniform(0, 200'000))};
    }
}

bool KillLaneRunner::Run(Lane& lane, const std::function<KillMoment(const RunPlan&)>& choose)
{
    ++lane.runs;
    // Check reads progress from the dumps that exist, so one left by an earlier run would count as
    // a step of this one.
    fs::remove_all(lane.dumps);
    fs::create_directories(lane.dumps);
    const RunPlan plan = PlanRun(_content, lane.stored, lane.random, lane.dumps, lane.flipChance);
    const fs::path script = lane.folder / "script.txt";
    plan.script.Write(script);
    const fs::path log = lane.folder / "run.log";
    // Chosen after the plan, because the number of milestones limits which save or dump can be
    // waited for.
    const KillMoment moment = choose(plan);
    const std::vector<std::string> argv = {FENCELINE_GAME, "--headless", "--data-dir", lane.data.string(),
                                           "--scene", "GameLevel", "--input-script", script.string()};
    const KillOutcome outcome =
        RunAndKill(argv, _environment, log, lane.data, lane.dumps, moment, std::chrono::seconds(60));
    const std::string output = ReadText(log);
    // Put together before Check, which replaces lane.stored; the message must name the state the
    // run started from.
    const std::string context = "run " + std::to_string(lane.runs) + " on " + lane.data.string() + " from " +
                                lane.stored.Describe() + ", killed " + moment.Describe();
    auto fail = [&](const std::string& what) {
        lane.failures.push_back(context + ": " + what + "\n--- console:\n" + Tail(output));
    };
    if (outcome.timedOut) {
        fail("the run did not end within a minute");
    }
    // A run may be over before its moment comes. That is no failure in itself, but it must then
    // have exited with 0.
    if (!outcome.killed && !outcome.timedOut && !(WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 0)) {
        fail("the run ended by itself with wait status " + std::to_string(outcome.status));
    }
    // Also called after a failure above, so that the lane still learns what the file holds now.
    Check(lane, plan, outcome.killed, output, fail);
    if (outcome.killed) {
        ++lane.kills;
    }
    return outcome.killed;
}

void KillLaneRunner::Check(Lane& lane, const RunPlan& plan, bool killed, const std::string& output,
                           const std::function<void(const std::string&)>& fail)
{
    const fs::path prefsFile = lane.data / "prefs.json";
    for (const std::string& line : LinesStartingWith(output, "[Warning] preferences file")) {
        fail("the game found the preferences damaged or unreadable: " + line);
    }
    // On a normal lane no save may fail. On one that takes no saves the error is required, but
    // only from a run that ended by itself, since a killed one may not have got as far as printing
    // it.
    if (!lane.savesFail) {
        for (const std::string& line : LinesStartingWith(output, "[Error] preferences")) {
            fail("a save failed: " + line);
        }
    } else if (!killed && LinesStartingWith(output, "[Error] preferences cannot be saved to " + prefsFile.string())
                              .empty()) {
        fail("the game did not say that it could not save");
    }

    // How far the run got: the dumps it wrote, each after the change of its frame was saved (or, when saves
    // fail, made in memory only).
    std::size_t steps = 0;
    const StateDumpView start(ReadJson(plan.startDump));
    if (start.Valid()) {
        const StoredProgress read = StoredProgress::FromPrefs(start.Prefs());
        // The start dump shows what the game loaded, which must be what the previous run left in
        // the file.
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
    // The first missing milestone has index steps - 1 and is passed over, as a kill may leave its
    // dump incomplete. Those behind it must not exist at all.
    for (std::size_t later = steps; later < plan.milestones.size(); ++later) {
        if (fs::exists(plan.milestones[later].dump)) {
            fail("the dump of \"" + plan.milestones[later].what + "\" is there but an earlier one is not");
        }
    }
    if (!killed && steps != plan.milestones.size() + 1) {
        fail("the run ended by itself after " + std::to_string(steps) + " of " +
             std::to_string(plan.milestones.size() + 1) + " dumps");
    }

    // No file is fine as long as none was ever seen, since the kill may come before the first
    // save. Once seen, it must never vanish.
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
    // Compares the raw bytes, so a rewrite with equal values would be noticed too.
    if (lane.savesFail && bytes != lane.storedBytes) {
        fail("prefs.json changed on a data dir that takes no save: " + bytes.substr(0, 300));
    }
    const std::string appId = prefs.value("AppId", "");
    // An empty identity in the lane means that none is known yet; from the first one on it must
    // stay the same.
    if (!lane.appId.empty() && appId != lane.appId) {
        fail("the statistics identity changed from " + lane.appId + " to \"" + appId + "\": the file was reset");
    }
    lane.appId = appId.empty() ? lane.appId : appId;

    // The last step done is `steps` - 1 (its dump is there) or `steps` (done, killed before its dump).
    const StoredProgress stored = StoredProgress::FromPrefs(prefs);
    // With 3 milestones and steps = 2, the file may hold the state after milestone 1, or after
    // milestone 2 if the kill fell between that save and its dump. With steps = 4 there is no next
    // state, and with steps = 0 or failing saves only the starting state is allowed.
    const StoredProgress& done = plan.After(lane.savesFail || steps == 0 ? 0 : steps - 1, lane.stored);
    const bool atDone = stored == done;
    const bool atNext = !lane.savesFail && steps > 0 && steps <= plan.milestones.size() &&
                        stored == plan.After(steps, lane.stored);
    if (!atDone && !atNext) {
        std::string allowed = done.Describe();
        if (!lane.savesFail && steps > 0 && steps <= plan.milestones.size()) {
            allowed += " or " + plan.After(steps, lane.stored).Describe();
        }
        fail("prefs.json holds " + stored.Describe() + "; after " + std::to_string(steps) + " dumps it may hold " +
             allowed);
    }

    const Listing listing = ListDataDir(lane.data);
    if (listing.damaged) {
        fail("a prefs.json.damaged file appeared");
    }
    // A kill in the middle of a save may leave one temporary file; more than one means that
    // leftovers are not cleared by later runs.
    if (listing.temporaries > 1) {
        fail(std::to_string(listing.temporaries) + " temporary preferences files pile up in the data dir");
    }
    if (killed && listing.temporaries > 0) {
        ++lane.killsLeavingTemporary;
    }
    // Counts milestones whose dump was seen: steps = 3 counts the first two, and 0 or 1 counts
    // none. A milestone that reached the file but not its dump is left out.
    for (std::size_t step = 1; step < steps; ++step) {
        const std::string& what = plan.milestones[step - 1].what;
        (what.starts_with("level") ? lane.levelsWon : lane.switchesFlipped) += 1;
    }
    // The next plan starts from what the file really holds, whichever allowed state that is. The
    // early returns above skip this and keep the lane's last known state.
    lane.stored = stored;
    lane.storedBytes = bytes;
}

} // namespace E2E
