#pragma once

#include <nlohmann/json.hpp>

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace E2E {

/// Something the robot saw differ from what the game should have done.
struct Finding {
    std::string where;  ///< "level 6 (meadow_06)", "lobby", "selector", ...
    std::string step;   ///< the step of the run in which it showed: "victory screen", "start", ...
    std::string what;
    std::string run;    ///< the run's folder, where its script, dumps and console are kept
};

std::string Describe(const Finding& finding);

/// Collects the differences of one step while it is checked.
class Expect {
public:
    void True(bool holds, std::string_view what);
    /// Compares two values as JSON (so numbers, texts and arrays print alike in the message).
    void Equal(std::string_view what, const nlohmann::json& actual, const nlohmann::json& expected);

    /// A difference worth reporting that does not stop the run.
    void Note(std::string what) { _notes.push_back(std::move(what)); }

    bool Holds() const { return _differences.empty(); }
    const std::vector<std::string>& Differences() const { return _differences; }
    const std::vector<std::string>& Notes() const { return _notes; }

private:
    std::vector<std::string> _differences;
    std::vector<std::string> _notes;
};

/// The findings of a whole robot run; threads of parallel runs add to it.
class FindingList {
public:
    void Add(Finding finding);
    std::vector<Finding> All() const;
    bool Empty() const;

private:
    mutable std::mutex _lock;
    std::vector<Finding> _findings;
};

} // namespace E2E
