#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace BenchCommon {

/// The bound a figure must keep: at most `limit` (or at least, for a figure that must reach it).
struct Bound {
    double limit = 0;
    std::string unit;
    bool atMost = true;
};

/// The one layout every benchmark program prints a target in, for example
/// "TARGET  first frame after a scene load, cold       12.345 ms   target <= 33.333 ms   met".
std::string TargetLine(const std::string& name, double figure, const Bound& bound);
/// A target whose figure could not be measured (its run failed): always MISSED, with the reason.
std::string MissingTargetLine(const std::string& name, const Bound& bound, const std::string& why);
/// A figure reported beside the targets that has no target of its own, in the same columns.
std::string FigureLine(const std::string& name, double figure, const std::string& unit);

/// Whether a window can be opened: DISPLAY or WAYLAND_DISPLAY names a display.
bool DisplayAvailable();

/// The middle value (the upper of the two middle ones for an even count); 0 for none.
double Median(std::vector<double> values);

/// The usual console output, then, once every run is done, the programme's targets and figures computed from
/// the runs: their times (the median when a benchmark was repeated) and their counters. A target or figure
/// is left out when one of its runs was not run (filtered out); a target with a failed run is MISSED.
class TargetReporter : public benchmark::ConsoleReporter {
public:
    using Figure = std::function<std::optional<double>(const TargetReporter&)>;

    /// `runs` names the benchmark runs the figure is made from.
    void AddTarget(std::string name, std::vector<std::string> runs, Figure figure, Bound bound);
    void AddFigure(std::string name, std::vector<std::string> runs, Figure figure, std::string unit);

    /// Seconds per iteration; nullopt when the run did not happen or failed.
    std::optional<double> CpuSeconds(const std::string& run) const;
    std::optional<double> RealSeconds(const std::string& run) const;
    std::optional<double> Counter(const std::string& run, const std::string& counter) const;
    static std::optional<double> Ratio(std::optional<double> numerator, std::optional<double> denominator);

    /// How many targets were missed in what has been printed.
    int Missed() const { return _missed; }

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    struct Measured {
        double cpuSeconds = 0;
        double realSeconds = 0;
        std::map<std::string, double> counters;
    };
    struct Entry {
        std::string name;
        std::vector<std::string> runs;
        Figure figure;
        std::optional<Bound> bound;  // nullopt: a figure without a target
        std::string unit;
    };
    const Measured* Find(const std::string& run) const;
    std::string FailureOf(const std::vector<std::string>& runs) const;
    bool AllRan(const std::vector<std::string>& runs) const;

    std::map<std::string, Measured> _iterations;
    std::map<std::string, Measured> _medians;
    std::map<std::string, std::string> _failures;
    std::vector<Entry> _entries;
    int _missed = 0;
};

/// Initialises Google Benchmark, runs the selected benchmarks through the reporter and shuts down; the exit
/// code for main (1 for unrecognised arguments). A missed target does not change it: figures of a loaded
/// machine are reported, not enforced.
int RunBenchmarks(int argc, char** argv, TargetReporter& reporter);

} // namespace BenchCommon
