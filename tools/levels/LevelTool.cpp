/*
 * Turns a command line into one run of the level checker, solver, path report or renderer, and the
 * outcome into an exit code. Run catches what the steps throw; inside it Parse sorts the words
 * into Arguments without knowing the command, and RunCommand then checks them against the command,
 * loads the level data and hands over to the matching branch. Helpers report misuse by throwing
 * LevelToolError, so messages and codes for failures are decided in Run alone. Results go to out,
 * problems and errors to err.
 */
#include "levels/LevelTool.hpp"

#include "engine/runtime/Console.hpp"
#include "levels/LevelBoard.hpp"
#include "levels/LevelChecker.hpp"
#include "levels/LevelData.hpp"
#include "levels/LevelRenderer.hpp"
#include "levels/LevelSolver.hpp"
#include "levels/LevelStats.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <charconv>
#include <optional>
#include <ostream>

namespace LevelTool {

namespace {

// Holds the words as given, before they are matched to a command. An empty out and a maxLines of
// -1 mean that the option was absent, which Allow relies on to refuse options.
struct Arguments {
    std::string command;
    std::vector<std::string> positional;
    std::filesystem::path configDir;
    std::filesystem::path assetsDir;
    std::optional<std::filesystem::path> out;
    std::vector<LevelLineObstacleConfig> lines;
    bool json = false;
    bool stats = false;
    int maxLines = -1;
};

// Accepts text only if from_chars consumes all of it: "-3" passes, while "", "12a", " 5", "+5" and
// numbers too big for int fail. On failure the result must not be used.
bool ParseInt(const std::string& text, int& value)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

LevelLineObstacleConfig ParseLine(const std::string& text)
{
    int values[4];
    std::size_t from = 0;
    for (int i = 0; i < 4; ++i) {
        const std::size_t comma = text.find(',', from);
        const bool last = i == 3;
        // The first three numbers must be followed by a comma and the fourth must not. "1,2,3"
        // fails at the third number, where no comma is left, and "1,2,3,4,5" fails at the fourth,
        // where one still follows.
        if ((comma == std::string::npos) != last || !ParseInt(text.substr(from, last ? std::string::npos : comma - from), values[i])) {
            throw LevelToolError(fmt::format("--line \"{}\" is not X1,Y1,X2,Y2 (four whole numbers)", text));
        }
        from = comma + 1;
    }
    return {values[0], values[1], values[2], values[3]};
}

Arguments Parse(const std::vector<std::string>& args, const ToolSettings& settings)
{
    Arguments parsed;
    parsed.configDir = settings.DefaultConfigDir;
    parsed.assetsDir = settings.AssetsDir;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the word after the option and moves i onto it, so the loop does not read it again
        // as an argument. The word is taken as it is, even if it starts with "--". The reference
        // arg was bound before the move and still names the option in the error.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) {
                throw LevelToolError(fmt::format("{} needs a value", arg));
            }
            return args[++i];
        };
        if (arg == "--config") {
            parsed.configDir = value();
        } else if (arg == "--assets") {
            parsed.assetsDir = value();
        } else if (arg == "--out") {
            parsed.out = value();
        } else if (arg == "--line") {
            parsed.lines.push_back(ParseLine(value()));
        } else if (arg == "--json") {
            parsed.json = true;
        } else if (arg == "--stats") {
            parsed.stats = true;
        } else if (arg == "--max-lines") {
            // Negative numbers are refused, so -1 can only mean that the option was not given.
            if (!ParseInt(value(), parsed.maxLines) || parsed.maxLines < 0 || parsed.maxLines > 8) {
                throw LevelToolError("--max-lines needs a whole number from 0 to 8");
            }
        } else if (arg.rfind("--", 0) == 0) {
            // This test comes after the known options, so only unmatched words starting with "--"
            // end here. A word with a single dash counts as a command or positional argument.
            throw LevelToolError(fmt::format("unknown option {}", arg));
        } else if (parsed.command.empty()) {
            // The first word that is neither an option nor an option's value is the command, so
            // options may stand before it.
            parsed.command = arg;
        } else {
            parsed.positional.push_back(arg);
        }
    }
    return parsed;
}

void ExpectPositional(const Arguments& arguments, std::size_t count, const char* what)
{
    if (arguments.positional.size() != count) {
        throw LevelToolError(count == 0 ? fmt::format("{} takes no level id", arguments.command)
                                        : fmt::format("{} needs {}", arguments.command, what));
    }
}

// Refuses options that were given but have no meaning for the command, rather than ignoring them.
// The flags follow the order of the refuse calls below. --config and --assets are not tested, so
// every command accepts them.
void Allow(const Arguments& arguments, bool lines, bool json, bool stats, bool out, bool maxLines)
{
    auto refuse = [&](bool given, bool allowed, const char* option) {
        if (given && !allowed) {
            throw LevelToolError(fmt::format("{} does not take {}", arguments.command, option));
        }
    };
    refuse(!arguments.lines.empty(), lines, "--line");
    refuse(arguments.json, json, "--json");
    refuse(arguments.stats, stats, "--stats");
    refuse(arguments.out.has_value(), out, "--out");
    refuse(arguments.maxLines >= 0, maxLines, "--max-lines");
}

std::string LineText(const LevelLineObstacleConfig& line)
{
    return fmt::format("{},{},{},{}", line.StartX, line.StartY, line.EndX, line.EndY);
}

// Returns 1 if the check found problems or, with --stats, if some level has no win within its
// LineCount. The statistics are printed even after a failed check.
int RunCheck(const Arguments& arguments, const LevelData& data, std::ostream& out, std::ostream& err)
{
    CheckSettings settings;
    settings.AssetsDir = arguments.assetsDir;
    const CheckReport report = CheckLevels(data, settings);
    for (const std::string& problem : report.Problems) {
        err << problem << '\n';
    }
    out << fmt::format("check: {} levels in {} chapters, {} problem{}\n", report.Levels, report.Chapters,
                       report.Problems.size(), report.Problems.size() == 1 ? "" : "s");
    int code = report.Passed() ? 0 : 1;
    if (arguments.stats) {
        const StatsTable table = CollectStats(data);
        out << FormatStats(table);
        if (!table.AllSolved()) {
            code = 1;
        }
    }
    return code;
}

int RunSolve(const Arguments& arguments, const LevelData& data, std::ostream& out)
{
    const LevelConfig& level = data.Level(arguments.positional[0]);
    LevelBoard board(level);
    SolveSettings settings;
    // A value of -1 passes through and makes Solve use the level's LineCount. The limit computed
    // below repeats that choice for the message, so the two must stay in step.
    settings.MaxLines = arguments.maxLines;
    settings.CountHelpfulLines = true;
    // The same column filter as in CollectStats, so both commands judge the intro level by the
    // same lines.
    if (level.Id == data.Chapters.IntroTutorialLevelId) {
        settings.Columns = IntroTutorialColumns;
    }
    const SolveResult result = Solve(board, settings);
    const int limit = arguments.maxLines >= 0 ? arguments.maxLines : level.LineCount;
    if (result.Solved) {
        out << fmt::format("level \"{}\": wins with {} line{} (LineCount {})\n", level.Id, result.Lines.size(),
                           result.Lines.size() == 1 ? "" : "s", level.LineCount);
        // Printed in the form --line takes, in winning order, so the answer can be passed straight
        // to paths or render.
        for (const LevelLineObstacleConfig& line : result.Lines) {
            out << "  --line " << LineText(line) << '\n';
        }
        // The ordered json type keeps the keys in the order they are written here; the plain type
        // would sort them by name.
        nlohmann::ordered_json solution = nlohmann::ordered_json::array();
        for (const LevelLineObstacleConfig& line : result.Lines) {
            solution.push_back({{"StartX", line.StartX}, {"StartY", line.StartY}, {"EndX", line.EndX}, {"EndY", line.EndY}});
        }
        out << "  \"RightSolution\": " << solution.dump() << '\n';
    } else {
        out << fmt::format("level \"{}\": no win within {} line{}\n", level.Id, limit, limit == 1 ? "" : "s");
    }
    out << fmt::format("search: {} wall points, {} drawable lines, {} candidates, {} boards checked, {} helpful "
                       "single lines, {:.3f} s\n",
                       result.WallPoints, result.DrawableLines, result.CandidateLines, result.Evaluations,
                       result.HelpfulLines, result.Seconds);
    return result.Solved ? 0 : 1;
}

// Returns 0 whether or not the zombies are cut off: the command reports the board and does not
// judge it.
int RunPaths(const Arguments& arguments, const LevelData& data, std::ostream& out)
{
    const LevelConfig& level = data.Level(arguments.positional[0]);
    LevelBoard board(level);
    const PlayState state = Play(board, arguments.lines);
    if (arguments.json) {
        nlohmann::ordered_json pairs = nlohmann::ordered_json::array();
        for (const PathBoard::Pair& pair : state.Checker->Pairs()) {
            // Starting from an explicit array makes a pair without a path print [] instead of
            // null. Each point becomes a two-number array, such as [3,5].
            nlohmann::ordered_json path = nlohmann::ordered_json::array();
            if (pair.Path) {
                for (GridPoint p : *pair.Path) {
                    path.push_back({p.x, p.y});
                }
            }
            pairs.push_back({{"zombie", board.UnitName(pair.Zombie)},
                             {"human", board.UnitName(pair.Human)},
                             {"hasPath", pair.hasPath()},
                             {"path", path}});
        }
        out << nlohmann::ordered_json{{"pairs", pairs}}.dump() << '\n';
        return 0;
    }
    out << fmt::format("level \"{}\": {} line{} drawn, bushes {}\n", level.Id, state.LinesUsed,
                       state.LinesUsed == 1 ? "" : "s",
                       !board.HasHiddenUnits() ? "none" : (state.BushesOpen ? "open" : "closed"));
    for (const PathBoard::Pair& pair : state.Checker->Pairs()) {
        std::string line = fmt::format("{} -> {}: ", board.UnitName(pair.Zombie),
                                       board.UnitName(pair.Human));
        if (!pair.hasPath()) {
            line += "no path";
        } else {
            line += "path";
            for (GridPoint p : *pair.Path) {
                line += fmt::format(" ({},{})", p.x, p.y);
            }
        }
        out << line << '\n';
    }
    out << (state.CutOff() ? "cut off: no zombie reaches a human\n" : "open: some zombie reaches a human\n");
    return 0;
}

// Checks the words, options and --out before loading, so a mistyped call fails without reading the
// config directory.
int RunCommand(const Arguments& arguments, std::ostream& out, std::ostream& err)
{
    if (arguments.command.empty()) {
        throw LevelToolError("no command given");
    }
    const std::string& command = arguments.command;
    if (command == "check") {
        ExpectPositional(arguments, 0, "");
        Allow(arguments, false, false, true, false, false);
    } else if (command == "solve") {
        ExpectPositional(arguments, 1, "one LEVEL_ID");
        Allow(arguments, false, false, false, false, true);
    } else if (command == "paths") {
        ExpectPositional(arguments, 1, "one LEVEL_ID");
        Allow(arguments, true, true, false, false, false);
    } else if (command == "render") {
        ExpectPositional(arguments, 1, "one LEVEL_ID");
        Allow(arguments, true, false, false, true, false);
    } else if (command == "sheet") {
        ExpectPositional(arguments, 0, "");
        Allow(arguments, false, false, false, true, false);
    } else {
        throw LevelToolError(fmt::format("unknown command \"{}\"", command));
    }
    if ((command == "render" || command == "sheet") && !arguments.out) {
        throw LevelToolError(fmt::format("{} needs --out FILE.png", command));
    }

    const LevelData data = LevelData::Load(arguments.configDir);
    if (command == "render" || command == "sheet") {
        // Only the assets directory is set; picture and sheet sizes keep the RenderSettings
        // defaults, such as 540 by 820 pixels for one level.
        RenderSettings settings;
        settings.AssetsDir = arguments.assetsDir;
        LevelRenderer renderer(settings);
        if (command == "render") {
            renderer.RenderLevel(data, data.Level(arguments.positional[0]), arguments.lines, *arguments.out);
        } else {
            renderer.RenderSheet(data, *arguments.out);
        }
        out << "wrote " << arguments.out->string() << '\n';
        return 0;
    }
    if (command == "check") {
        return RunCheck(arguments, data, out, err);
    }
    if (command == "solve") {
        return RunSolve(arguments, data, out);
    }
    // Only paths can get here: the other commands have returned above and unknown names were
    // refused before loading.
    return RunPaths(arguments, data, out);
}

} // namespace

std::string Usage()
{
    return "usage: fenceline-levels COMMAND [--config DIR] [--assets DIR]\n"
           "  check [--stats]                               check every level (and show the difficulty ramp)\n"
           "  solve LEVEL_ID [--max-lines N]                 find the fewest lines that win a level\n"
           "  paths LEVEL_ID [--line X1,Y1,X2,Y2]... [--json] zombie-human paths after the given lines\n"
           "  render LEVEL_ID --out FILE.png [--line ...]    draw a level as the game draws it\n"
           "  sheet --out FILE.png                           draw every level on one contact sheet\n";
}

// Exit codes: 0 for success, 1 for a failed check, an unsolved level or an unwritable picture, 2
// for a LevelToolError and 3 for other exceptions.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const ToolSettings& settings)
{
    // The engine's console output is switched off during the command, and the previous setting is
    // put back after the handlers, so a caught error restores it too.
    const bool consoleOutput = Engine::Console::DefaultOutput();
    Engine::Console::SetDefaultOutput(false);
    int code = 2;
    try {
        // Help counts only as the sole argument. With more words, "help" is parsed as a command
        // and refused as unknown, which prints the usage as well.
        if (args.size() == 1 && (args[0] == "--help" || args[0] == "help")) {
            out << Usage();
            code = 0;
        } else {
            code = RunCommand(Parse(args, settings), out, err);
        }
    } catch (const OutputError& error) {
        // OutputError derives from std::runtime_error, so its handler must stay ahead of the
        // std::exception one, or an unwritable file would end with code 3.
        err << "fenceline-levels: " << error.what() << '\n';
        code = 1;
    } catch (const LevelToolError& error) {
        err << "fenceline-levels: " << error.what() << '\n';
        // The usage is added by looking for a word in the message: "no command given" and "unknown
        // command" bring it up, "--out needs a value" does not. Rewording those messages changes
        // when it appears.
        if (std::string(error.what()).find("command") != std::string::npos) {
            err << Usage();
        }
        code = 2;
    } catch (const std::exception& error) {
        // Anything else is a fault of the tool, not of the input; it still ends with a message, not an abort.
        err << "fenceline-levels: internal error: " << error.what() << '\n';
        code = 3;
    }
    Engine::Console::SetDefaultOutput(consoleOutput);
    return code;
}

} // namespace LevelTool
