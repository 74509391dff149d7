#pragma once

#include "KillSwitch.hpp"
#include "ProgressPlan.hpp"
#include "robot/ShippedContent.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

// One data dir played, killed and checked again and again: each run is planned from what the file held after
// the last one, and after each the file must hold a whole step of what that run had completed.

namespace E2E {

struct Lane {
    std::filesystem::path folder;  ///< the lane's script, console log and dumps
    std::filesystem::path data;
    std::filesystem::path dumps;
    std::mt19937 random;
    double flipChance = 0.6;       ///< of each settings switch in a run
    /// The data dir takes no save (full or read-only): the file must keep its bytes, and a run that ends by
    /// itself must have said on the console that it could not save.
    bool savesFail = false;
    StoredProgress stored;         ///< what the file held after the last run
    std::string storedBytes;       ///< the file as it was then
    bool fileSeen = false;         ///< the file once existed; it must never go again
    std::string appId;             ///< the statistics identity, made once: a reset would make another
    int runs = 0;
    int kills = 0;
    int killsLeavingTemporary = 0;
    int levelsWon = 0;
    int switchesFlipped = 0;
    std::vector<std::string> failures;

    /// Reads what the data dir holds now as the lane's starting point.
    void TakeStoredFromFile();
};

/// When to kill a run: at a time after the start (start-up, the first frames), or at a save or a dump of the
/// run, so that kills land in saves, right after them, and anywhere in the level. A lane whose saves fail is
/// killed only at times and dumps: its saves are never done, and on a read-only dir never even begun.
KillMoment ChooseMoment(std::mt19937& random, const RunPlan& plan, bool savesFail);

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
    bool Run(Lane& lane, const std::function<KillMoment(const RunPlan&)>& choose);

private:
    void Check(Lane& lane, const RunPlan& plan, bool killed, const std::string& output,
               const std::function<void(const std::string&)>& fail);

    const ShippedContent& _content;
    std::map<std::string, std::string> _environment;
};

/// Temporary and set-aside preferences files in the data dir.
struct Listing {
    int temporaries = 0;  ///< "prefs.json.tmp..." files, as a save cut short leaves them
    bool damaged = false;
};

Listing ListDataDir(const std::filesystem::path& dataDir);

} // namespace E2E
