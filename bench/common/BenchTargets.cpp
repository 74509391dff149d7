/*
 * Collects benchmark results and prints figures and targets from them after the run. Entries are
 * registered first with AddTarget or AddFigure; ReportRuns then stores seconds, counters and
 * failures by run name while the library works. At the end Finalize calls each entry's figure
 * function, which reads the stored values back through the reporter. An entry added after Finalize
 * is not printed.
 */
#include "common/BenchTargets.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace BenchCommon {

namespace {

constexpr int kNameWidth = 70;

std::string BoundText(const Bound& bound)
{
    return fmt::format("target {} {:.3f} {}", bound.atMost ? "<=" : ">=", bound.limit, bound.unit);
}

// The entry of that name, or else the one whose name goes on after it with the settings Google Benchmark
// appends ("/iterations:10", "/min_time:2.000", "/real_time"), so that a benchmark can be named as it was
// registered.
template <class Map>
auto FindRun(const Map& map, const std::string& run)
{
    // An exact name wins over one with settings appended.
    if (auto it = map.find(run); it != map.end()) {
        return it;
    }
    // The slash keeps BM_X/1 from matching BM_X/10. The map is ordered, so the names with this
    // prefix stand together and the loop can stop at the first one without it.
    const std::string prefix = run + "/";
    for (auto it = map.lower_bound(prefix); it != map.end() && it->first.starts_with(prefix); ++it) {
        // For BM_X, the rest "iterations:10" is accepted but "open:0" is not, since another
        // argument means another benchmark.
        const std::string_view rest = std::string_view(it->first).substr(prefix.size());
        if (rest.starts_with("iterations:") || rest.starts_with("min_time:") || rest.starts_with("real_time") ||
            rest.starts_with("manual_time") || rest.starts_with("repeats:")) {
            return it;
        }
    }
    return map.end();
}

} // namespace

std::string TargetLine(const std::string& name, double figure, const Bound& bound)
{
    // A figure equal to the limit meets the target in both directions.
    const bool met = bound.atMost ? figure <= bound.limit : figure >= bound.limit;
    return fmt::format("TARGET  {:<{}} {:>10.3f} {:<3}  {:<26}  {}", name, kNameWidth, figure, bound.unit,
                       BoundText(bound), met ? "met" : "MISSED");
}

std::string MissingTargetLine(const std::string& name, const Bound& bound, const std::string& why)
{
    return fmt::format("TARGET  {:<{}} {:>10} {:<3}  {:<26}  MISSED ({})", name, kNameWidth, "-", bound.unit,
                       BoundText(bound), why);
}

// Only looks at the environment, without trying to connect; a variable that is set but empty
// counts as absent.
bool DisplayAvailable()
{
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

// Takes a copy because nth_element reorders its input. For an even count it gives the upper of the
// two middle values: 4, 1, 3, 2 yields 3. An empty list yields 0.
double Median(std::vector<double> values)
{
    if (values.empty()) {
        return 0;
    }
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

std::string FigureLine(const std::string& name, double figure, const std::string& unit)
{
    return fmt::format("FIGURE  {:<{}} {:>10.3f} {}", name, kNameWidth, figure, unit);
}

void TargetReporter::AddTarget(std::string name, std::vector<std::string> runs, Figure figure, Bound bound)
{
    _entries.push_back({std::move(name), std::move(runs), std::move(figure), std::move(bound), {}});
}

void TargetReporter::AddFigure(std::string name, std::vector<std::string> runs, Figure figure, std::string unit)
{
    _entries.push_back({std::move(name), std::move(runs), std::move(figure), std::nullopt, std::move(unit)});
}

void TargetReporter::ReportRuns(const std::vector<Run>& runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        // A failed run leaves no measurement, only its message, which FailureOf later prints as
        // the reason for a missed target.
        if (run.error_occurred) {
            _failures[run.benchmark_name()] = run.error_message;
            continue;
        }
        // Adjusted times come in the run's own unit. For milliseconds the multiplier is 1000, so 5
        // becomes 0.005 seconds, and runs with different units can be divided by each other.
        const double toSeconds = 1.0 / benchmark::GetTimeUnitMultiplier(run.time_unit);
        Measured measured{run.GetAdjustedCPUTime() * toSeconds, run.GetAdjustedRealTime() * toSeconds, {}};
        for (const auto& [counter, value] : run.counters) {
            measured.counters[counter] = value.value;
        }
        if (run.run_type == Run::RT_Aggregate) {
            if (run.aggregate_name == "median") {
                // Stored under the name without the "_median" ending, so it is found by the
                // registered name. Other aggregates, such as the mean, are dropped.
                _medians[run.run_name.str()] = std::move(measured);
            }
        } else {
            // Repetitions share one name and overwrite each other here, which does no harm while a
            // median exists, as Find looks there first.
            _iterations[run.benchmark_name()] = std::move(measured);
        }
    }
}

const TargetReporter::Measured* TargetReporter::Find(const std::string& run) const
{
    // A repeated benchmark stands for its median; a single run stands for itself.
    if (auto it = FindRun(_medians, run); it != _medians.end()) {
        return &it->second;
    }
    auto it = FindRun(_iterations, run);
    return it != _iterations.end() ? &it->second : nullptr;
}

std::optional<double> TargetReporter::CpuSeconds(const std::string& run) const
{
    const Measured* measured = Find(run);
    return measured != nullptr ? std::optional(measured->cpuSeconds) : std::nullopt;
}

std::optional<double> TargetReporter::RealSeconds(const std::string& run) const
{
    const Measured* measured = Find(run);
    return measured != nullptr ? std::optional(measured->realSeconds) : std::nullopt;
}

std::optional<double> TargetReporter::Counter(const std::string& run, const std::string& counter) const
{
    const Measured* measured = Find(run);
    if (measured == nullptr) {
        return std::nullopt;
    }
    auto it = measured->counters.find(counter);
    return it != measured->counters.end() ? std::optional(it->second) : std::nullopt;
}

std::optional<double> TargetReporter::Ratio(std::optional<double> numerator, std::optional<double> denominator)
{
    // No value rather than a division by zero; a target then counts as missed, and a plain figure
    // is left out.
    if (!numerator || !denominator || *denominator <= 0) {
        return std::nullopt;
    }
    return *numerator / *denominator;
}

// A failed run counts as having run. Only a benchmark that was never started, for instance because
// of a filter, makes this false, and Finalize then passes over the entry instead of calling it
// missed.
bool TargetReporter::AllRan(const std::vector<std::string>& runs) const
{
    for (const std::string& run : runs) {
        if (Find(run) == nullptr && FindRun(_failures, run) == _failures.end()) {
            return false;
        }
    }
    return true;
}

std::string TargetReporter::FailureOf(const std::vector<std::string>& runs) const
{
    for (const std::string& run : runs) {
        if (auto it = FindRun(_failures, run); it != _failures.end()) {
            return it->first + " failed: " + it->second;
        }
    }
    // Reached when the runs finished but gave no value, as with a counter that was not set.
    return "no figure from " + (runs.empty() ? std::string("the runs") : runs.front());
}

// Prints the library's own ending first, then the entries in the order they were added, with one
// blank line before the first that is shown.
void TargetReporter::Finalize()
{
    ConsoleReporter::Finalize();
    bool header = false;
    for (const Entry& entry : _entries) {
        if (!AllRan(entry.runs)) {
            continue;
        }
        if (!header) {
            std::printf("\n");
            header = true;
        }
        std::optional<double> figure = entry.figure(*this);
        if (!entry.bound) {
            if (figure) {
                std::printf("%s\n", FigureLine(entry.name, *figure, entry.unit).c_str());
            }
            continue;
        }
        if (!figure) {
            ++_missed;
            std::printf("%s\n", MissingTargetLine(entry.name, *entry.bound, FailureOf(entry.runs)).c_str());
            continue;
        }
        const std::string line = TargetLine(entry.name, *figure, *entry.bound);
        // The count depends on the last word TargetLine writes, so changing that wording there
        // would break it. Targets without a figure end differently and are counted above.
        _missed += line.ends_with("MISSED") ? 1 : 0;
        std::printf("%s\n", line.c_str());
    }
    std::fflush(stdout);
}

// Returns 1 only for arguments the library does not know; Initialize has already removed its own
// from argv. Missed targets do not change the result, they are only counted in the reporter.
int RunBenchmarks(int argc, char** argv, TargetReporter& reporter)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace BenchCommon
