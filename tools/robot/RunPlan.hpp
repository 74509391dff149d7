#pragma once

#include "robot/Findings.hpp"
#include "robot/InputScriptWriter.hpp"
#include "robot/SinkRecords.hpp"
#include "robot/StateDumpView.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace E2E {

/// The two progress indexes of the store, 0-based.
struct Progress {
    int cur = 0;     ///< CurLevelIdx, the furthest level reached
    int toPlay = 0;  ///< LevelIdxToPlay, the level the level scene loads
    /// A fresh installation has stored neither index yet (the store reads its defaults) until one changes.
    bool unsaved = false;
};

/// Checks the stored progress indexes of a dump.
void ExpectStoredProgress(const StateDumpView& dump, Progress progress, Expect& expect);

/// A state dump in the script and what must hold in it.
struct Checkpoint {
    int frame = 0;  ///< of the dump
    int level = 0;  ///< 1-based number of the level the step belongs to; 0 for steps outside a level
    std::string step;
    std::filesystem::path dump;
    std::function<void(const StateDumpView&, Expect&)> check;
    /// What the game must have sent to its statistics by the time this step holds.
    std::vector<Progression> sends;
    std::vector<AdvertReport> adverts;
    /// The first dump after a victory's next press: the level won, whose next may bring an advert card.
    int advertAfter = 0;
    bool advertPlanned = false;
};

/// A picture the run takes for the contact sheet.
struct Picture {
    int frame = 0;
    int rank = 0;         ///< place on the sheet, lowest first
    std::string key;      ///< one picture per key goes on the sheet (the first by rank)
    std::string caption;
    std::filesystem::path file;
};

/// A whole scripted run: its input script, the checkpoints in script order and the pictures.
struct RunPlan {
    InputScriptWriter script;
    std::vector<Checkpoint> checkpoints;
    std::vector<Picture> pictures;
    /// Progress written into the data dir before the run; none for a data dir as the last run left it.
    std::optional<Progress> seed;
    /// Dumps the robot reads again after the run, by name.
    std::map<std::string, std::filesystem::path> marked;
    /// Dumps at which the robot reads the game's resident memory, as soon as each is written; the script
    /// leaves the game idle for a while after each, so that the reading is of that moment.
    std::vector<std::filesystem::path> memoryMarks;
};

/// Builds a run plan: dump files in the run's folder, pictures in the shared shot folder; what the game sends
/// and the adverts that may show are laid on the next checkpoint made.
class PlanBuilder {
public:
    PlanBuilder(RunPlan& plan, std::filesystem::path runDir, std::filesystem::path shotDir);

    InputScriptWriter& Script() { return _plan.script; }
    int Frame() const { return _plan.script.Frame(); }

    /// A dump at the script's current frame, checked with `check`.
    Checkpoint& Dump(int level, const std::string& step, std::function<void(const StateDumpView&, Expect&)> check);
    /// Names the last checkpoint's dump, to be found after the run.
    void Mark(const std::string& name);
    /// A picture of the current frame.
    void Shot(int rank, const std::string& key, const std::string& caption);

    void WillSend(Progression progression) { _pendingSends.push_back(std::move(progression)); }
    void WillReportAdvert(AdvertReport advert) { _pendingAdverts.push_back(std::move(advert)); }
    /// The next checkpoint is the first after the next press that won the level `number`.
    void AfterVictoryOf(int number, bool advertPlanned);

    const std::filesystem::path& RunDir() const { return _runDir; }

private:
    RunPlan& _plan;
    std::filesystem::path _runDir;
    std::filesystem::path _shotDir;
    std::vector<Progression> _pendingSends;
    std::vector<AdvertReport> _pendingAdverts;
    int _advertAfter = 0;
    bool _advertPlanned = false;
};

} // namespace E2E
