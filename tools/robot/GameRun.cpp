/*
 * Runs the game once on a scripted plan and then judges what it left behind. RunGame prepares the
 * folders, the seed progress and the script, starts the process and hands it to WatchGame, which
 * blocks until the process ends. Judge starts nothing: it reads the dump files in checkpoint
 * order, so it must come after RunGame with the result of that same run. What passes between the
 * two is the GameRunResult and the files on disk.
 */
#include "robot/GameRun.hpp"

#include <fstream>
#include <sstream>
#include <thread>

namespace E2E {

namespace {

// Parsing is told not to throw, so a missing file or broken JSON gives a discarded value, which
// callers have to test for before they read from it.
nlohmann::json ReadJsonFile(const std::filesystem::path& file)
{
    std::ifstream in(file);
    return nlohmann::json::parse(in, nullptr, false);
}

std::string ReadTextFile(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

/// Console lines that say the run went wrong: the game's errors and the sanitizers' reports.
std::vector<std::string> ErrorLines(const std::string& console)
{
    std::vector<std::string> errors;
    // The game's own tags open a line, while the sanitizers put a source position or a process id
    // before their words, so those are searched for anywhere in the line.
    for (const std::string& line : Lines(console)) {
        if (line.starts_with("[Error]") || line.starts_with("[Exception]") ||
            line.find("runtime error:") != std::string::npos || line.find("AddressSanitizer") != std::string::npos ||
            line.find("LeakSanitizer") != std::string::npos) {
            errors.push_back(line);
        }
    }
    return errors;
}

/// At most `count` differences in a message, so that a screen that is all wrong stays readable.
std::string Summary(const std::vector<std::string>& differences, std::size_t count = 8)
{
    std::string text;
    for (std::size_t i = 0; i < differences.size() && i < count; ++i) {
        text += (i == 0 ? "" : "; ") + differences[i];
    }
    // With 10 differences and a count of 8, the text ends in "; and 2 more".
    if (differences.size() > count) {
        text += "; and " + std::to_string(differences.size() - count) + " more";
    }
    return text;
}

// Prefers the error lines and falls back on the plain end of the console when there are none. The
// last `count` lines are kept: 10 lines with a count of 6 lose the first 4.
std::string ConsoleTail(const std::string& console, std::size_t count = 6)
{
    std::vector<std::string> errors = ErrorLines(console);
    std::vector<std::string> lines = errors.empty() ? Lines(console) : errors;
    if (lines.size() > count) {
        lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(count));
    }
    std::string text;
    for (const std::string& line : lines) {
        text += "\n    " + line;
    }
    return text;
}

/// Waits for the game's end, reading its memory as each mark's dump appears; kills it after `limit`.
ProcessEnd WatchGame(ChildProcess& game, const std::vector<std::filesystem::path>& marks,
                     std::chrono::seconds limit, std::vector<MemoryReading>& readings)
{
    // The steady clock keeps the limit from moving when the system time is changed.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::size_t next = 0;
    for (;;) {
        // The game renames a finished dump into place, so a mark that exists is written whole.
        if (next < marks.size() && std::filesystem::exists(marks[next])) {
            // A reading that fails is dropped but the mark still counts as passed, so the game is
            // never held up and there may be fewer readings than marks.
            if (const std::optional<MemoryReading> reading = ReadMemory(game.Id())) {
                readings.push_back(*reading);
            }
            ++next;
            // Goes straight to the next mark without polling, so marks already on disk are used up
            // before the end of the process is looked at.
            continue;
        }
        if (std::optional<ProcessEnd> end = game.Poll()) {
            return *end;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return game.Wait(std::chrono::milliseconds(0));
        }
        // While a mark is pending the loop looks every millisecond, to read the memory close to
        // the moment of the dump; afterwards 10 ms is enough to notice the end.
        std::this_thread::sleep_for(std::chrono::milliseconds(next < marks.size() ? 1 : 10));
    }
}

} // namespace

std::string LevelName(const ShippedContent& content, int number)
{
    // Levels count from 1. A number outside the content is named without its id, so that it is not
    // looked up.
    if (number < 1 || number > content.LevelCount()) {
        return "level " + std::to_string(number);
    }
    return "level " + std::to_string(number) + " (" + content.Level(number).id + ")";
}

GameRunResult RunGame(const GameSettings& settings, const RunPlan& plan, const std::filesystem::path& runDir,
                      const std::filesystem::path& dataDir)
{
    std::filesystem::create_directories(runDir / "dumps");
    std::filesystem::create_directories(dataDir);
    // Without a seed prefs.json stays as it is, so a run can carry on from progress already stored
    // in the data dir.
    if (plan.seed) {
        nlohmann::json prefs = {{"CurLevelIdx", plan.seed->cur}, {"LevelIdxToPlay", plan.seed->toPlay}};
        // The temporary stream closes at the end of this statement, which puts the seed on disk
        // before the game starts.
        std::ofstream(dataDir / "prefs.json", std::ios::trunc) << prefs.dump(2) << "\n";
    }
    // Output streams do not create folders, so each picture's folder is made beforehand.
    for (const Picture& picture : plan.pictures) {
        std::filesystem::create_directories(picture.file.parent_path());
    }
    const std::filesystem::path script = runDir / "script.txt";
    plan.script.Write(script);

    std::map<std::string, std::string> environment = {{"FENCELINE_STATS_URL", settings.sinkUrl + "/event"},
                                                      {"FENCELINE_FLOGS_URL", settings.sinkUrl + "/addlog"},
                                                      {"LC_ALL", "en_US.UTF-8"}};
    if (settings.assets) {
        environment.emplace("FENCELINE_ASSETS_DIR", settings.assets->string());
    }
    const std::filesystem::path console = runDir / "console.log";
    const auto started = std::chrono::steady_clock::now();
    GameRunResult result;
    {
        std::vector<std::string> argv{settings.program.string(), "--headless", "--data-dir", dataDir.string(),
                                      "--input-script", script.string(), "--dump-state",
                                      (runDir / "final.json").string()};
        argv.insert(argv.end(), settings.screen.begin(), settings.screen.end());
        // The process object lives only to the end of this block, so it is gone before the console
        // and the prefs are read.
        ChildProcess game(argv, environment, console);
        result.end = WatchGame(game, plan.memoryMarks, settings.timeout, result.memory);
    }
    result.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    result.console = ReadTextFile(console);
    const nlohmann::json prefs = ReadJsonFile(dataDir / "prefs.json");
    if (prefs.is_object()) {
        result.user = prefs.value("AppId", "");
    }
    return result;
}

Verdict Judge(const ShippedContent& content, const RunPlan& plan, const GameRunResult& result,
              const std::filesystem::path& runDir, const std::string& where)
{
    Verdict verdict;
    // Only fills in the verdict; the caller must still return. A step outside a level takes the
    // run's name `where` for its finding.
    auto fail = [&](const Checkpoint& checkpoint, const std::string& what) {
        verdict.failure = Finding{checkpoint.level > 0 ? LevelName(content, checkpoint.level) : where, checkpoint.step,
                                  what, runDir.string()};
        verdict.failedLevel = checkpoint.level;
        verdict.failedAtStart = checkpoint.step == "start";
    };
    for (const Checkpoint& checkpoint : plan.checkpoints) {
        const StateDumpView dump(ReadJsonFile(checkpoint.dump));
        if (!dump.Valid()) {
            fail(checkpoint, "no state dump: the game (" + result.end.Describe() +
                                 ") ended before this step; its console ends with:" + ConsoleTail(result.console));
            return verdict;
        }
        // The advert is compared with the plan before the step's own check, because the script was
        // written for one case or the other. An unplanned card also sets surpriseAfter, which
        // tells the caller after which level it came.
        if (checkpoint.advertAfter > 0) {
            const bool shown = !dump.PathsStartingWith("AdvertCard").empty();
            if (shown && !checkpoint.advertPlanned) {
                verdict.surpriseAfter = checkpoint.advertAfter;
                fail(checkpoint, "an advert card showed after the next press of " +
                                     LevelName(content, checkpoint.advertAfter) + ", where none was planned");
                return verdict;
            }
            if (!shown && checkpoint.advertPlanned) {
                fail(checkpoint, "the advert card that showed here in an earlier run of the same script did not show");
                return verdict;
            }
        }
        Expect expect;
        // A check may throw when a field it reads is absent or of another type. That becomes a
        // difference of this step and does not end the robot.
        try {
            checkpoint.check(dump, expect);
        } catch (const std::exception& error) {
            expect.True(false, std::string("the dump lacks what the step reads: ") + error.what());
        }
        // Notes are copied before the step is judged, so those of a step that fails are kept too.
        for (const std::string& note : expect.Notes()) {
            verdict.notes.push_back(Finding{checkpoint.level > 0 ? LevelName(content, checkpoint.level) : where,
                                            checkpoint.step, note, runDir.string()});
        }
        if (!expect.Holds()) {
            fail(checkpoint, Summary(expect.Differences()));
            return verdict;
        }
        // Reached only by a step that held, so after a failure these lists cover just the steps
        // before it.
        ++verdict.held;
        verdict.heldUntil = checkpoint.frame;
        verdict.sends.insert(verdict.sends.end(), checkpoint.sends.begin(), checkpoint.sends.end());
        verdict.adverts.insert(verdict.adverts.end(), checkpoint.adverts.begin(), checkpoint.adverts.end());
    }
    // All dumps can be right and the run still fail, for example when the game crashes while it
    // shuts down.
    if (!result.end.Succeeded()) {
        verdict.failure = Finding{where, "end of the run",
                                  "the game ended with " + result.end.Describe() +
                                      "; its console ends with:" + ConsoleTail(result.console),
                                  runDir.string()};
        return verdict;
    }
    // Error lines in the console do not fail the run here; they are handed on with a verdict that
    // passed.
    verdict.consoleErrors = ErrorLines(result.console);
    verdict.passed = true;
    return verdict;
}

} // namespace E2E
