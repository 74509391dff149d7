#pragma once

#include "robot/Findings.hpp"
#include "robot/GameRun.hpp"
#include "robot/JobPool.hpp"
#include "robot/RobotOptions.hpp"
#include "robot/RunPlan.hpp"
#include "robot/ShippedContent.hpp"
#include "robot/SinkRecords.hpp"
#include "robot/TourPlans.hpp"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace E2E {

struct RobotReport {
    std::vector<Finding> findings;
    std::vector<std::string> lines;  ///< what was played, a line each
    std::set<int> levelsWon;         ///< 1-based numbers of the levels won in the tour
    bool gameEnded = false;          ///< the tour reached the lobby after the last level
    bool replayed = false;           ///< an older level was replayed from the selector after the game's end
    bool defeatRunPassed = false;
    std::optional<std::filesystem::path> sheet;
    std::chrono::milliseconds took{0};
    std::vector<MemoryReading> memory;  ///< the soak's, one reading at the end of each pass
};

/// Plays the real game through its input scripts as the options say and holds every step against the shipped
/// configuration: the tour of every level in parallel legs, the game's end and a replay from the selector,
/// the defeat run; then the statistics the sink received, and the contact sheet.
class Robot {
public:
    /// Reads the shipped configuration; throws std::runtime_error when it cannot.
    explicit Robot(RobotOptions options);
    RobotReport Run();
    /// The soak instead of the tour: one process, every level as many times as the options say.
    RobotReport Soak();

private:
    struct Judged {
        std::string name;
        std::filesystem::path runDir;
        std::string user;
        bool passed = false;
        std::vector<Progression> sends;
        std::vector<AdvertReport> adverts;
    };
    struct Scout {
        int level = 0;
        GridLine line;
        bool lost = false;
    };

    /// Runs the plan in a pool worker; `then` gets its result, one follow-up at a time.
    void Submit(std::string name, RunPlan plan, std::filesystem::path dataDir,
                std::function<void(const RunPlan&, const std::filesystem::path&, const GameRunResult&)> then);
    void SubmitLeg(TourLeg leg);
    void LegDone(const TourLeg& leg, const RunPlan& plan, const std::filesystem::path& runDir,
                 const GameRunResult& result);
    void SubmitScouts();
    void ScoutsDone();
    /// Keeps what the sink must have got from a judged run, and adds its failure and console errors to the
    /// findings.
    void Keep(const std::string& name, const RunPlan& plan, const std::filesystem::path& runDir,
              const GameRunResult& result, const Verdict& verdict);
    void CheckStatistics(const SinkRecords& records);
    void MakeSheet();

    RobotOptions _options;
    ShippedContent _content;
    GameSettings _game;
    std::filesystem::path _runs;
    std::filesystem::path _shots;
    std::unique_ptr<JobPool> _pool;
    FindingList _findings;
    RobotReport _report;
    std::vector<Judged> _judged;
    std::vector<Picture> _pictures;
    std::vector<Scout> _scouts;
    std::size_t _scoutsLeft = 0;
};

/// The report as the robot prints it and writes it to report.txt.
std::string ReportText(const RobotReport& report);

} // namespace E2E
