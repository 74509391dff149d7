/*
 * Plays the soak: one game process goes through every level several times while a statistics sink
 * listens, and the outcome is judged for both correct play and memory use. The run's verdict, the
 * sink's records and the memory readings each add lines to the report and, where something
 * differs, findings. A failed check doesn't end the soak, so a single report can hold several
 * kinds of trouble. The finished report is written to report.txt and returned.
 */
#include "robot/Robot.hpp"

#include "robot/SinkProgram.hpp"
#include "robot/SoakPlans.hpp"

#include <algorithm>
#include <fstream>
#include <iomanip>
#include <sstream>

namespace E2E {

namespace {

// Fixed notation keeps the trailing zero, so a limit of 5 prints as "5.0".
std::string Figure(double value, int decimals = 1)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision(decimals) << value;
    return text.str();
}

// Counts 1024 kB to the MB, so 153600 kB is 150 MB.
double Mb(long kb) { return static_cast<double>(kb) / 1024.0; }

/// A line in the form the benchmarks print their targets in.
std::string TargetLine(const std::string& name, double figure, const std::string& unit, double limit, bool met)
{
    // The caller decides whether the target is met, from the unrounded figure. A growth of 5.04
    // against a limit of 5 therefore reads "5.0 % target <= 5.0 MISSED".
    return "TARGET " + name + " " + Figure(figure) + " " + unit + " target <= " + Figure(limit) + " " +
           (met ? "met" : "MISSED");
}

} // namespace

RobotReport Robot::Soak()
{
    const auto started = std::chrono::steady_clock::now();
    // Clears out earlier runs first, so that what is judged below comes from this soak.
    std::filesystem::remove_all(_runs);
    std::filesystem::create_directories(_runs);
    const int passes = _options.soakPasses;
    const std::filesystem::path runDir = _runs / "soak";
    RunPlan plan = SoakPlan(_content, passes, runDir);
    _report.lines.push_back("soak: every one of " + std::to_string(_content.LevelCount()) + " levels " +
                            std::to_string(passes) + " times in one game process (" +
                            std::to_string(plan.script.Frame()) + " frames)");
    {
        // The sink has to be up before the game starts, because the game is given its address
        // through _game.
        SinkProgram sink(_options.sink, _options.out);
        _game.sinkUrl = sink.BaseUrl();
        const GameRunResult result = RunGame(_game, plan, runDir, runDir / "data");
        const Verdict verdict = Judge(_content, plan, result, runDir, "soak");
        Keep("soak", plan, runDir, result, verdict);
        _report.memory = result.memory;
        // Goes no further than the checkpoints that held, so a failed soak still reports the
        // levels won before the failure. The set counts a level once, however many passes won it.
        for (std::size_t i = 0; i < verdict.held; ++i) {
            if (plan.checkpoints[i].step == "victory screen") {
                _report.levelsWon.insert(plan.checkpoints[i].level);
            }
        }
        _report.lines.push_back(std::string("soak run: ") +
                                (verdict.passed ? "passed" : "FAILED at " + verdict.failure->where + ", step \"" +
                                                                 verdict.failure->step + "\"") +
                                ", " + Figure(static_cast<double>(result.took.count()) / 1000.0) + " s");
        // The sink has ended before its records are read. They are checked even when it ended
        // badly.
        const ProcessEnd sinkEnd = sink.Stop();
        if (!sinkEnd.Succeeded()) {
            _findings.Add({"statistics sink", "stop", "fenceline-sink ended with " + sinkEnd.Describe(), ""});
        }
        CheckStatistics(ReadSinkRecords(sink.Records()));
    }

    const std::vector<MemoryReading>& memory = _report.memory;
    for (std::size_t i = 0; i < memory.size(); ++i) {
        _report.lines.push_back("resident memory after pass " + std::to_string(i + 1) + ": " +
                                Figure(Mb(memory[i].residentKb)) + " MB (peak so far " +
                                Figure(Mb(memory[i].peakKb)) + " MB)");
    }
    // Growth needs a reading from every pass end; otherwise back() might belong to an earlier pass
    // than the last.
    if (memory.size() != static_cast<std::size_t>(passes)) {
        _findings.Add({"soak", "memory", "read the game's memory at " + std::to_string(memory.size()) + " of " +
                                             std::to_string(passes) + " pass ends",
                       runDir.string()});
    } else {
        // From 100000 kB to 104000 kB is 4 %. Memory that shrank gives a negative figure, which
        // meets the target.
        const double growth = 100.0 * static_cast<double>(memory.back().residentKb - memory.front().residentKb) /
                              static_cast<double>(memory.front().residentKb);
        const bool grew = growth > _options.growthLimitPercent;
        _report.lines.push_back(TargetLine("soak_rss_growth", growth, "%", _options.growthLimitPercent, !grew));
        if (grew) {
            _findings.Add({"soak", "memory", "resident memory grew by " + Figure(growth) + " % from the first pass's end to the last's",
                           runDir.string()});
        }
        if (_options.peakLimitMb > 0) {
            // The kernel brings VmHWM up to date lazily, so a later reading can show less than an earlier one.
            long peakKb = 0;
            for (const MemoryReading& reading : memory) {
                // A reading's peak can lag behind its own resident size, so both count. Peaks of
                // 140000 and 139000 kB with 141000 kB resident give 141000 kB, or 137.7 MB.
                peakKb = std::max({peakKb, reading.peakKb, reading.residentKb});
            }
            const double peak = Mb(peakKb);
            const bool over = peak > _options.peakLimitMb;
            _report.lines.push_back(TargetLine("soak_peak_rss", peak, "MB", _options.peakLimitMb, !over));
            if (over) {
                _findings.Add({"soak", "memory", "the game was " + Figure(peak) + " MB resident at its most",
                               runDir.string()});
            }
        }
    }
    _report.findings = _findings.All();
    _report.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    // The temporary stream closes at the end of this statement, so the file is written out before
    // the report is returned.
    std::ofstream(_options.out / "report.txt", std::ios::trunc) << ReportText(_report);
    return _report;
}

} // namespace E2E
