#pragma once

#include "robot/InputScriptWriter.hpp"
#include "robot/ShippedContent.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

// A level-scene run that changes the stored progress step by step, with a state dump in the frame of every
// change, so that what a run had completed when it was cut short can be read from the dumps it left.

namespace E2E {

/// The stored values a level run changes. nullopt where the preferences hold no such key: the game then reads
/// its default (level 0, switches on), but a key that was stored and is gone again is a loss, not a default.
struct StoredProgress {
    std::optional<int> curLevelIdx;
    std::optional<int> levelIdxToPlay;
    std::optional<int> sound;
    std::optional<int> music;
    std::optional<int> vibro;

    /// From the preferences as the file or a dump's `prefs` holds them (a JSON object).
    static StoredProgress FromPrefs(const nlohmann::json& prefs);
    bool operator==(const StoredProgress&) const = default;
    std::string Describe() const;
};

struct Milestone {
    std::string what;
    std::filesystem::path dump;  ///< written in the frame of the change, once the change was saved
    StoredProgress after;
};

struct RunPlan {
    InputScriptWriter script;
    std::filesystem::path startDump;  ///< the progress as the run read it at start-up, before any change
    std::vector<Milestone> milestones;

    /// The progress after the first `steps` steps: 0 is the start, 1 the first milestone, and so on.
    const StoredProgress& After(std::size_t steps, const StoredProgress& start) const
    {
        return steps == 0 ? start : milestones.at(steps - 1).after;
    }
};

/// Plans a run of the level scene from `start`: each settings switch flipped with the chance `flipChance`, in a
/// random order, then, unless it is the last level (whose win ends the game), the level the progress plays
/// next, won with its solution and left with the victory screen's next button. Dumps go to `folder`; an empty
/// folder plans none (the plan's dump paths are then empty).
RunPlan PlanRun(const ShippedContent& content, const StoredProgress& start, std::mt19937& random,
                const std::filesystem::path& folder, double flipChance = 0.6);

} // namespace E2E
