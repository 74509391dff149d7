/*
 * Dump and Shot each write a command into the plan's input script and record beside it, under the
 * script's current frame, what is needed to judge or find the result later. What is announced
 * beforehand (reports to be sent, adverts, a victory's next press) waits in the builder until the
 * next Dump takes it, so announcements have to come before their checkpoint. The builder fills a
 * plan it only refers to, which must outlive it.
 */
#include "robot/RunPlan.hpp"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <utility>

namespace E2E {

namespace {

/// A step's name as a file name: "line 1 judged" -> "line-1-judged".
std::string FileNameOf(const std::string& text)
{
    std::string name;
    for (char c : text) {
        const bool plain = std::isalnum(static_cast<unsigned char>(c)) != 0;
        if (plain) {
            name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (!name.empty() && name.back() != '-') {
            // A run of other characters gives one dash, and none at the start: "(a) + b" becomes
            // "a-b".
            name += '-';
        }
    }
    while (!name.empty() && name.back() == '-') {
        name.pop_back();
    }
    return name;
}

} // namespace

void ExpectStoredProgress(const StateDumpView& dump, Progress progress, Expect& expect)
{
    for (const auto& [key, value] : {std::pair{"CurLevelIdx", progress.cur}, std::pair{"LevelIdxToPlay", progress.toPlay}}) {
        const nlohmann::json stored = dump.Pref(key);
        // An unsaved index may be missing, but one that is stored is still compared.
        if (!(progress.unsaved && stored.is_null())) {
            expect.Equal(std::string("stored ") + key, stored, value);
        }
    }
}

PlanBuilder::PlanBuilder(RunPlan& plan, std::filesystem::path runDir, std::filesystem::path shotDir)
    : _plan(plan), _runDir(std::move(runDir)), _shotDir(std::move(shotDir))
{
}

// The reference points into the plan's vector, so a later Dump may invalidate it.
Checkpoint& PlanBuilder::Dump(int level, const std::string& step,
                              std::function<void(const StateDumpView&, Expect&)> check)
{
    Checkpoint checkpoint;
    checkpoint.frame = _plan.script.Frame();
    checkpoint.level = level;
    checkpoint.step = step;
    const std::string name = std::to_string(_plan.checkpoints.size() + 1) + "-level" + std::to_string(level) + "-" +
                             FileNameOf(step) + ".json";
    checkpoint.dump = _runDir / "dumps" / name;
    checkpoint.check = std::move(check);
    checkpoint.sends = std::move(_pendingSends);
    checkpoint.adverts = std::move(_pendingAdverts);
    // Taking the values resets them, so the victory is tied to this one checkpoint.
    checkpoint.advertAfter = std::exchange(_advertAfter, 0);
    checkpoint.advertPlanned = std::exchange(_advertPlanned, false);
    // A moved-from vector has no promised content; clearing makes it empty for the next
    // checkpoint.
    _pendingSends.clear();
    _pendingAdverts.clear();
    _plan.script.Dump(checkpoint.dump);
    _plan.checkpoints.push_back(std::move(checkpoint));
    return _plan.checkpoints.back();
}

void PlanBuilder::Mark(const std::string& name)
{
    if (_plan.checkpoints.empty()) {
        throw std::logic_error("no checkpoint to mark as \"" + name + "\"");
    }
    _plan.marked[name] = _plan.checkpoints.back().dump;
}

void PlanBuilder::Shot(int rank, const std::string& key, const std::string& caption)
{
    // Runs in parallel take pictures of the same kind: the run's folder keeps their files apart.
    Picture picture{_plan.script.Frame(), rank, key, caption,
                    _shotDir / (_runDir.filename().string() + "-" + FileNameOf(key) + ".png")};
    _plan.script.Shot(picture.file);
    _plan.pictures.push_back(std::move(picture));
}

void PlanBuilder::AfterVictoryOf(int number, bool advertPlanned)
{
    _advertAfter = number;
    _advertPlanned = advertPlanned;
}

} // namespace E2E
