/*
 * Plays the game in parallel processes, judges what the runs left behind and gathers the
 * differences into one report. Run submits the tour's legs and the scouts to a job pool;
 * completion callbacks judge the results and submit what follows: a leg played again, the rest of
 * a failed leg, the replay after the game's end, the defeat run. The callbacks share _judged,
 * _pictures, _findings, _scouts and _report without a lock, so they rely on the pool not running
 * two of them at once. Statistics and the contact sheet come last, as they draw on the kept runs.
 */
#include "robot/Robot.hpp"

#include "robot/ContactSheet.hpp"
#include "robot/DefeatPlans.hpp"
#include "robot/LosingLines.hpp"
#include "robot/SinkProgram.hpp"

#include <algorithm>
#include <fstream>
#include <iomanip>
#include <map>
#include <sstream>

namespace E2E {

namespace {

// A leg is played again when an advert card showed that no earlier run had shown; each card learnt costs a run.
constexpr int kAttempts = 6;
// Lines tried in parallel to find one that loses a level.
constexpr std::size_t kScouts = 6;

std::string Seconds(std::chrono::milliseconds took)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision(1) << static_cast<double>(took.count()) / 1000.0 << " s";
    return text.str();
}

std::string TwoDigits(int number)
{
    std::ostringstream text;
    text << std::setw(2) << std::setfill('0') << number;
    return text.str();
}

std::string Range(int first, int last)
{
    return first == last ? "level " + std::to_string(first)
                         : "levels " + std::to_string(first) + "-" + std::to_string(last);
}

std::string LineText(const GridLine& line)
{
    return std::to_string(line.x1) + "," + std::to_string(line.y1) + " -> " + std::to_string(line.x2) + "," +
           std::to_string(line.y2);
}

// Counts whole lines: one with anything before or after the text does not match.
std::size_t CountLines(const std::string& console, const std::string& line)
{
    std::size_t count = 0;
    std::istringstream in(console);
    for (std::string read; std::getline(in, read);) {
        count += read == line ? 1 : 0;
    }
    return count;
}

/// What is in `a` and not in `b`, counting repeats (both sorted).
template <class T>
std::vector<T> Without(const std::vector<T>& a, const std::vector<T>& b)
{
    // Repeats cancel one for one: {A, A, B} without {A, B} leaves one A, which is how a report
    // sent once instead of twice comes to light.
    std::vector<T> rest;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(rest));
    return rest;
}

template <class T>
std::string Text(const T& value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

} // namespace

// The content and the two folders are initialised from _options, not from the moved-from
// parameter, so _options has to be declared before them in the class.
Robot::Robot(RobotOptions options)
    : _options(std::move(options)), _content(ShippedContent::Load(_options.assets)), _runs(_options.out / "runs"),
      _shots(_options.out / "shots")
{
    _game.program = _options.game;
    if (_options.assetsGiven) {
        _game.assets = _options.assets;
    }
    _game.timeout = _options.timeout;
    if (!_options.windowSize.empty()) {
        _game.screen.insert(_game.screen.end(), {"--window-size", _options.windowSize});
    }
    if (!_options.safeArea.empty()) {
        _game.screen.insert(_game.screen.end(), {"--safe-area", _options.safeArea});
    }
}

// The order follows from what needs what: empty folders before any run, the sink before the first
// job because the game gets its URL, the sink stopped before its records are read, and the sheet
// before the findings are copied, since making it can add one.
RobotReport Robot::Run()
{
    const auto started = std::chrono::steady_clock::now();
    // Dumps of an earlier run in the same folder must not pass for this run's.
    std::filesystem::remove_all(_runs);
    std::filesystem::remove_all(_shots);
    std::filesystem::create_directories(_runs);
    std::filesystem::create_directories(_shots);

    const int count = _content.LevelCount();
    const int first = std::min(_options.firstLevel, count);
    // A last level of 0 or less means the whole game, and numbers past the end are clamped: with
    // 60 levels, 99 becomes 60.
    const int last = _options.lastLevel > 0 ? std::min(_options.lastLevel, count) : count;
    {
        SinkProgram sink(_options.sink, _options.out);
        _game.sinkUrl = sink.BaseUrl();
        _pool = std::make_unique<JobPool>(_options.jobs);
        const std::vector<TourLeg> legs = SplitTour(_content, first, last, _options.legs);
        _report.lines.push_back("tour of " + Range(first, last) + " in " + std::to_string(legs.size()) + " legs, " +
                                std::to_string(_options.jobs) + " game processes at once");
        for (const TourLeg& leg : legs) {
            SubmitLeg(leg);
        }
        if (_options.defeatRun) {
            SubmitScouts();
        }
        // Callbacks submit further jobs while the pool works; those have to be finished as well
        // before the sink stops, or their reports would be counted as not received.
        _pool->RunUntilDone();
        const ProcessEnd sinkEnd = sink.Stop();
        if (!sinkEnd.Succeeded()) {
            _findings.Add({"statistics sink", "stop", "fenceline-sink ended with " + sinkEnd.Describe(), ""});
        }
        CheckStatistics(ReadSinkRecords(sink.Records()));
    }
    if (_options.sheet) {
        MakeSheet();
    }
    _report.findings = _findings.All();
    _report.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    std::ofstream(_options.out / "report.txt", std::ios::trunc) << ReportText(_report);
    return _report;
}

// Runs a plan as a job in the folder _runs / name and hands the plan, folder and result to then.
// Names must differ between runs, or their dumps would land in one folder. dataDir is a parameter
// of its own so that a run can go on from another's stored progress, as the replay does.
void Robot::Submit(std::string name, RunPlan plan, std::filesystem::path dataDir,
                   std::function<void(const RunPlan&, const std::filesystem::path&, const GameRunResult&)> then)
{
    struct State {
        RunPlan plan;
        GameRunResult result;
    };
    // The job fills in the result and the completion reads it; the shared pointer gives both
    // lambdas the same State and keeps it alive as long as either exists.
    auto state = std::make_shared<State>(State{std::move(plan), {}});
    const std::filesystem::path runDir = _runs / name;
    _pool->Submit({[this, state, runDir, dataDir] { state->result = RunGame(_game, state->plan, runDir, dataDir); },
                   [state, runDir, then] { then(state->plan, runDir, state->result); }});
}

void Robot::SubmitLeg(TourLeg leg)
{
    // Levels 5 to 12 on the second attempt are named "leg-05-12-try2", so a repeat gets a run
    // folder and data folder of its own.
    std::string name = "leg-" + TwoDigits(leg.first) + "-" + TwoDigits(leg.last);
    if (leg.attempt > 1) {
        name += "-try" + std::to_string(leg.attempt);
    }
    RunPlan plan = TourLegPlan(_content, leg, _runs / name, _shots);
    Submit(name, std::move(plan), _runs / name / "data",
           [this, leg](const RunPlan& done, const std::filesystem::path& runDir, const GameRunResult& result) {
               LegDone(leg, done, runDir, result);
           });
}

// Records a judged run for the sheet and the statistics check. A run that passed can still add
// findings, through its notes and console errors. Scouts and legs to be played again are not
// passed here, so CheckStatistics, which goes by _judged, expects nothing of them.
void Robot::Keep(const std::string& name, const RunPlan& plan, const std::filesystem::path& runDir,
                 const GameRunResult& result, const Verdict& verdict)
{
    _judged.push_back({name, runDir, result.user, verdict.passed, verdict.sends, verdict.adverts});
    // What a failed run shows after its last good step is no screen the game should show.
    for (const Picture& picture : plan.pictures) {
        if (verdict.passed || picture.frame <= verdict.heldUntil) {
            _pictures.push_back(picture);
        }
    }
    for (const Finding& note : verdict.notes) {
        _findings.Add(note);
    }
    if (verdict.failure) {
        _findings.Add(*verdict.failure);
    }
    for (const std::string& line : verdict.consoleErrors) {
        _findings.Add({name, "console", line, runDir.string()});
    }
}

// An unexpected advert has the whole leg played again, a failure has the levels after it played as
// a new leg, and a pass that includes the game's last level leads to the replay.
void Robot::LegDone(const TourLeg& leg, const RunPlan& plan, const std::filesystem::path& runDir,
                    const GameRunResult& result)
{
    const std::string where = Range(leg.first, leg.last);
    const Verdict verdict = Judge(_content, plan, result, runDir, where);
    // Attempts 1 to 5 can lead to another; the sixth is judged as it stands. advertsAfter is
    // copied and extended, so what earlier attempts learnt is carried along.
    if (verdict.surpriseAfter > 0 && leg.attempt < kAttempts) {
        _report.lines.push_back(where + ": an advert card showed after level " + std::to_string(verdict.surpriseAfter) +
                                "'s next press; played again, closing it (" + runDir.filename().string() + ")");
        TourLeg again = leg;
        again.advertsAfter.insert(verdict.surpriseAfter);
        ++again.attempt;
        SubmitLeg(std::move(again));
        return;
    }
    Keep(runDir.filename().string(), plan, runDir, result, verdict);
    // held counts the checkpoints that passed from the start of the plan, so a leg that failed
    // still gets credit for the levels won before.
    for (std::size_t i = 0; i < verdict.held; ++i) {
        if (plan.checkpoints[i].step == "victory screen") {
            _report.levelsWon.insert(plan.checkpoints[i].level);
        }
    }
    // failure is dereferenced without a test, so Judge must set it whenever passed is false.
    std::string line = where + ": " + (verdict.passed ? "passed" : "FAILED at " + verdict.failure->where + ", step \"" +
                                                                       verdict.failure->step + "\"");
    line += ", " + Seconds(result.took);
    if (!leg.advertsAfter.empty()) {
        line += ", " + std::to_string(leg.advertsAfter.size()) + " advert card(s) closed";
    }
    _report.lines.push_back(line + " (" + runDir.filename().string() + ")");

    const int count = _content.LevelCount();
    if (!verdict.passed) {
        // The rest of the leg is played from stored progress, so that one broken level hides no other.
        const int failed = verdict.failedLevel;
        // In a leg 5 to 12, a failure within level 8 resumes at 9, and one at the start of level 8
        // resumes at 8. A failure at the start of 5 resumes nowhere: resume has to exceed
        // leg.first, so the rest gets shorter each time and the chain of new legs ends.
        const int resume = verdict.failedAtStart ? failed : failed + 1;
        if (failed > 0 && resume > leg.first && resume <= leg.last) {
            TourLeg rest;
            rest.first = resume;
            rest.last = leg.last;
            rest.lobbyPicture = false;
            SubmitLeg(rest);
        }
        return;
    }
    if (leg.last != count) {
        return;
    }
    _report.gameEnded = true;
    // Parsing without exceptions turns a broken dump into a discarded value, which is left to
    // ChooseOlderLevel; 0 is its answer for no level found.
    std::ifstream in(plan.marked.at("end selector"));
    const int chosen = ChooseOlderLevel(_content, StateDumpView(nlohmann::json::parse(in, nullptr, false)));
    if (chosen == 0) {
        _findings.Add({"selector at the end", "choose an older level", "no passed level's button is in view",
                       runDir.string()});
        return;
    }
    // The replay goes on in the finished leg's data folder, where the progress of the completed
    // game is stored. It is submitted from that leg's completion, so the leg's own process is done
    // with the folder by then.
    Submit("replay", ReplayPlan(_content, chosen, _runs / "replay", _shots), runDir / "data",
           [this, chosen](const RunPlan& done, const std::filesystem::path& replayDir, const GameRunResult& replay) {
               const Verdict replayed = Judge(_content, done, replay, replayDir, "replay after the game's end");
               Keep("replay", done, replayDir, replay, replayed);
               _report.replayed = replayed.passed;
               _report.lines.push_back("replay of " + LevelName(_content, chosen) +
                                       " from the selector after the game's end: " +
                                       (replayed.passed ? "passed" : "FAILED") + ", " + Seconds(replay.took));
           });
}

// Collects up to kScouts candidates from the lowest levels up, at most one per wall pair, leaving
// out the game's last level. If the first eligible level offers 4 lines and the next 5, the scouts
// are those 4 and the first 2 of the 5.
void Robot::SubmitScouts()
{
    const int count = _content.LevelCount();
    for (int number = 1; number < count && _scouts.size() < kScouts; ++number) {
        const ShippedLevel& level = _content.Level(number);
        if (ShippedContent::IsTutorial(level)) {
            continue;  // a tutorial's skip shows no advert
        }
        for (const GridLine& line : WallToWallLines(level, 1)) {
            if (_scouts.size() < kScouts) {
                _scouts.push_back({number, line, false});
            }
        }
    }
    if (_scouts.empty()) {
        _findings.Add({"defeat run", "find a losing line", "no level has a wall-to-wall line to lose with", ""});
        return;
    }
    // Set to the full number before the first submission, as the callbacks count it down. _scouts
    // must not change size from here on, since they find their entry by index.
    _scoutsLeft = _scouts.size();
    for (std::size_t i = 0; i < _scouts.size(); ++i) {
        const std::string name = "scout-" + std::to_string(i + 1);
        const ShippedLevel& level = _content.Level(_scouts[i].level);
        // A scout's run is neither judged nor kept: the dump marked "outcome" alone decides
        // whether its line lost.
        Submit(name, ScoutPlan(_content, level, _scouts[i].line, _runs / name), _runs / name / "data",
               [this, i](const RunPlan& done, const std::filesystem::path&, const GameRunResult&) {
                   std::ifstream in(done.marked.at("outcome"));
                   const StateDumpView outcome(nlohmann::json::parse(in, nullptr, false));
                   _scouts[i].lost = ScoutLost(outcome, _content.Level(_scouts[i].level), _scouts[i].line);
                   // Waiting for the last scout makes the choice independent of which one finishes
                   // first: ScoutsDone takes the first loser in list order.
                   if (--_scoutsLeft == 0) {
                       ScoutsDone();
                   }
               });
    }
}

void Robot::ScoutsDone()
{
    auto losing = std::find_if(_scouts.begin(), _scouts.end(), [](const Scout& scout) { return scout.lost; });
    if (losing == _scouts.end()) {
        std::string tried;
        for (const Scout& scout : _scouts) {
            tried += (tried.empty() ? "" : "; ") + LevelName(_content, scout.level) + " " + LineText(scout.line);
        }
        _findings.Add({"defeat run", "find a losing line", "none of the lines tried lost its level: " + tried, ""});
        return;
    }
    const Scout scout = *losing;
    const ShippedLevel& level = _content.Level(scout.level);
    Submit("defeat", DefeatPlan(_content, level, scout.line, _runs / "defeat", _shots), _runs / "defeat" / "data",
           [this, scout](const RunPlan& done, const std::filesystem::path& runDir, const GameRunResult& result) {
               const Verdict verdict = Judge(_content, done, result, runDir, "defeat run");
               Keep("defeat", done, runDir, result, verdict);
               bool passed = verdict.passed;
               if (passed) {
                   // One advert in the whole run, the skip's: the retry's comes only after the advert cool-down.
                   for (const char* line : {"[Log] Skip by ads!", "[Log] AdsManager show ads"}) {
                       const std::size_t seen = CountLines(result.console, line);
                       if (seen != 1) {
                           passed = false;
                           _findings.Add({LevelName(_content, scout.level), "skip",
                                          "the console says \"" + std::string(line) + "\" " + std::to_string(seen) +
                                              " times, expected once",
                                          runDir.string()});
                       }
                   }
               }
               _report.defeatRunPassed = passed;
               _report.lines.push_back("defeat run: " + LevelName(_content, scout.level) + " lost with the line " +
                                       LineText(scout.line) + ", retried, lost again, skipped: " +
                                       (passed ? "passed" : "FAILED") + ", " + Seconds(result.took));
           });
}

// Compares what the sink received with what the kept runs should have sent, per installation and
// in both directions. Needs the runs finished and the sink stopped, or late reports would look
// lost.
void Robot::CheckStatistics(const SinkRecords& records)
{
    std::size_t events = 0;
    for (const auto& [user, list] : records.eventsByUser) {
        events += list.size();
    }
    _report.lines.push_back("statistics: " + std::to_string(events) + " events from " +
                            std::to_string(records.eventsByUser.size()) + " installations, " +
                            std::to_string(records.refused.size()) + " requests refused");
    for (const std::string& refused : records.refused) {
        _findings.Add({"statistics", "wire format", "the sink refused a request: " + refused, ""});
    }
    // NumberOf throws for an id the content does not know, and the id can come from a received
    // report; the raw id is then shown instead of ending the check.
    auto levelOf = [this](const std::string& id) {
        try {
            return LevelName(_content, _content.NumberOf(id));
        } catch (const std::out_of_range&) {
            return "level \"" + id + "\"";
        }
    };
    // Runs on one data dir (the tour's last leg and the replay after it) send as one installation.
    std::map<std::string, Judged> byUser;
    for (const Judged& run : _judged) {
        if (run.user.empty()) {
            _findings.Add({run.name, "statistics", "the run stored no AppId, so its events cannot be told apart",
                           run.runDir.string()});
            continue;
        }
        // try_emplace copies the run in when its user is new; otherwise the lists of both runs are
        // joined. One failed run marks the joined entry as failed, which turns off the search for
        // extra reports below.
        auto [entry, added] = byUser.try_emplace(run.user, run);
        if (!added) {
            Judged& together = entry->second;
            together.name += " and " + run.name;
            together.passed = together.passed && run.passed;
            together.sends.insert(together.sends.end(), run.sends.begin(), run.sends.end());
            together.adverts.insert(together.adverts.end(), run.adverts.begin(), run.adverts.end());
        }
    }
    for (auto& [user, run] : byUser) {
        std::vector<Progression> expected = run.sends;
        std::vector<Progression> received = records.Progressions(user);
        std::sort(expected.begin(), expected.end());
        std::sort(received.begin(), received.end());
        for (const Progression& missing : Without(expected, received)) {
            _findings.Add({levelOf(missing.name), "statistics", "the sink did not receive " + Text(missing),
                           run.runDir.string()});
        }
        // After a failed run, reports can have come from steps past the last one that held, so
        // extras prove nothing there; reports not received are listed either way.
        if (run.passed) {
            for (const Progression& extra : Without(received, expected)) {
                _findings.Add({levelOf(extra.name), "statistics", "the sink received " + Text(extra) +
                                   ", which no step of the run caused", run.runDir.string()});
            }
        }
        std::vector<AdvertReport> expectedAds = run.adverts;
        std::vector<AdvertReport> receivedAds = records.Adverts(user);
        std::sort(expectedAds.begin(), expectedAds.end());
        std::sort(receivedAds.begin(), receivedAds.end());
        for (const AdvertReport& missing : Without(expectedAds, receivedAds)) {
            _findings.Add({run.name, "statistics", "the sink did not receive " + Text(missing), run.runDir.string()});
        }
        if (run.passed) {
            for (const AdvertReport& extra : Without(receivedAds, expectedAds)) {
                _findings.Add({run.name, "statistics",
                               "the sink received " + Text(extra) + ", which no step of the run caused",
                               run.runDir.string()});
            }
        }
    }
}

void Robot::MakeSheet()
{
    std::vector<Picture> pictures = _pictures;
    // Stable, so pictures of equal rank stay in the order their runs were kept, and the first of a
    // key wins.
    std::stable_sort(pictures.begin(), pictures.end(),
                     [](const Picture& a, const Picture& b) { return a.rank < b.rank; });
    std::vector<Picture> chosen;
    for (const Picture& picture : pictures) {
        const bool seen = std::any_of(chosen.begin(), chosen.end(),
                                      [&](const Picture& other) { return other.key == picture.key; });
        // The key is compared with chosen pictures alone, so one whose file does not exist does
        // not block a later one of the same key.
        if (!seen && std::filesystem::exists(picture.file)) {
            chosen.push_back(picture);
        }
    }
    const std::filesystem::path sheet =
        _options.sheetFile.empty() ? _options.out / "contact-sheet.png" : _options.sheetFile;
    std::string error;
    if (!MakeContactSheet(chosen, sheet, _options.assets, &error)) {
        _findings.Add({"contact sheet", "write", error, ""});
        return;
    }
    _report.sheet = sheet;
    _report.lines.push_back("contact sheet: " + sheet.string() + " (" + std::to_string(chosen.size()) + " pictures)");
}

// Lays out the collected lines, the number of levels won, the findings and the time taken.
// Findings are read from the report itself, so Run has to copy them in before calling this.
std::string ReportText(const RobotReport& report)
{
    std::string text;
    for (const std::string& line : report.lines) {
        text += line + "\n";
    }
    text += "levels won: " + std::to_string(report.levelsWon.size()) + "\n";
    if (report.findings.empty()) {
        text += "no differences\n";
    } else {
        text += std::to_string(report.findings.size()) + " difference(s):\n";
        for (const Finding& finding : report.findings) {
            text += "  " + Describe(finding) + "\n";
        }
    }
    text += "took " + Seconds(report.took) + "\n";
    return text;
}

} // namespace E2E
