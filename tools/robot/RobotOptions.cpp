/*
 * Turns the robot's command line into RobotOptions and holds the usage text that describes it. The
 * parser walks the arguments once, from left to right, overwriting the defaults it was handed, so
 * of a flag given twice the later value stays. Numbers go through one strict helper that knows the
 * smallest value each flag accepts. Rules that involve more than one option wait until the whole
 * line has been read. Whatever is wrong ends in std::invalid_argument with a message meant for the
 * user.
 */
#include "robot/RobotOptions.hpp"

#include <charconv>
#include <stdexcept>

namespace E2E {

namespace {

// Accepts nothing but a complete decimal number: an empty text, a leading blank or plus sign, and
// a value too big for int all throw. The flag is passed in just to name the culprit in the
// message.
int Number(const std::string& flag, const std::string& text, int smallest)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops without an error at the first character it can't use, so the end pointer
    // has to be compared too. For "6x" it reads 6 and stops at the x, which is refused here.
    if (error != std::errc() || end != text.data() + text.size() || value < smallest) {
        throw std::invalid_argument(flag + " takes a whole number of at least " + std::to_string(smallest) +
                                    ", not \"" + text + "\"");
    }
    return value;
}

} // namespace

std::string RobotUsage()
{
    // The defaults quoted in this text are typed by hand. Change them together with the
    // initialisers in RobotOptions.
    return "Usage: fenceline-robot --out DIR [options]\n"
           "\n"
           "Plays the whole game through its input scripts, headless, with fenceline-sink receiving its\n"
           "statistics: every level from the lobby's play button to the end of the game, the level selector,\n"
           "a replayed level, and a second run that loses a level, retries it and skips it. Checks every step\n"
           "against the shipped configuration and exits 1 naming the level and step of each difference.\n"
           "\n"
           "  --out DIR        where runs, state dumps, pictures, contact-sheet.png and report.txt go\n"
           "  --jobs N         game processes at once (default 6)\n"
           "  --legs N         play the tour in N parts, each in a process of its own (default 6)\n"
           "  --levels A-B     play only levels A to B of the tour (1-based), from stored progress at A\n"
           "  --no-defeat-run  leave out the second run\n"
           "  --no-sheet       take no contact sheet\n"
           "  --contact-sheet FILE  write the contact sheet to FILE instead of DIR/contact-sheet.png\n"
           "  --timeout S      kill a game process after S seconds (default 240)\n"
           "  --window-size W,H  play in a window (headless surface) of that size, as the game's flag\n"
           "  --safe-area L,T,R,B  with a phone's safe-area insets, as the game's flag\n"
           "  --soak N         instead: play every level N times in one game process (next, replay, the\n"
           "                   selector) and hold its resident memory against the limits below\n"
           "  --peak-mb M      the soak's most resident memory, 0 for none (default 150)\n"
           "  --growth P       the most resident memory may grow from the first pass to the last, in\n"
           "                   percent (default 5)\n"
           "  --game FILE      the fenceline program (default: the one built with the robot)\n"
           "  --sink FILE      the fenceline-sink program (default: the one built with the robot)\n"
           "  --assets DIR     read the levels from DIR, and have the game read its assets there too\n"
           "  --help           show this text\n";
}

RobotOptions ParseRobotOptions(const std::vector<std::string>& arguments, RobotOptions options)
{
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& flag = arguments[i];
        // Moves i on to the value, so the loop's own ++i then lands on the next flag. The
        // reference named flag stays on the argument it was bound to. A value is taken as it
        // stands: in "--out --jobs" the directory becomes "--jobs".
        auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size()) {
                throw std::invalid_argument(flag + " needs a value");
            }
            return arguments[++i];
        };
        if (flag == "--help") {
            options.help = true;
        } else if (flag == "--out") {
            options.out = value();
        } else if (flag == "--jobs") {
            options.jobs = Number(flag, value(), 1);
        } else if (flag == "--legs") {
            options.legs = Number(flag, value(), 1);
        } else if (flag == "--levels") {
            // With "3-7" the dash is at 1, which gives "3" and "7". A missing end, as in "5-" or
            // "-5", leaves an empty text that Number refuses.
            const std::string range = value();
            const std::size_t dash = range.find('-');
            if (dash == std::string::npos) {
                throw std::invalid_argument("--levels takes a range A-B, not \"" + range + "\"");
            }
            options.firstLevel = Number(flag, range.substr(0, dash), 1);
            // The first level is the lower bound here, so "7-3" is refused while "3-3" plays a
            // single level.
            options.lastLevel = Number(flag, range.substr(dash + 1), options.firstLevel);
        } else if (flag == "--no-defeat-run") {
            options.defeatRun = false;
        } else if (flag == "--contact-sheet") {
            options.sheetFile = value();
            // Naming a file also asks for the sheet, so this undoes an earlier --no-sheet. A
            // --no-sheet further along the line still switches it off.
            options.sheet = true;
        } else if (flag == "--no-sheet") {
            options.sheet = false;
        } else if (flag == "--timeout") {
            options.timeout = std::chrono::seconds(Number(flag, value(), 1));
        } else if (flag == "--window-size") {
            options.windowSize = value();
        } else if (flag == "--safe-area") {
            options.safeArea = value();
        } else if (flag == "--soak") {
            // Growth is measured from the first pass to the last, which takes at least two passes.
            options.soakPasses = Number(flag, value(), 2);
        } else if (flag == "--peak-mb") {
            // Zero is let through because it turns the peak check off.
            options.peakLimitMb = Number(flag, value(), 0);
        } else if (flag == "--growth") {
            options.growthLimitPercent = Number(flag, value(), 0);
        } else if (flag == "--game") {
            options.game = value();
        } else if (flag == "--sink") {
            options.sink = value();
        } else if (flag == "--assets") {
            options.assets = value();
            options.assetsGiven = true;
        } else {
            throw std::invalid_argument("unknown option \"" + flag + "\" (see --help)");
        }
    }
    // Checked after the loop so that the order of the two flags makes no difference. It applies
    // with --help as well.
    if (options.soakPasses > 0 && !options.windowSize.empty()) {
        // The soak's flicks of the selector are drawn in the default window's pixels.
        throw std::invalid_argument("--soak plays in the default window size; leave out --window-size");
    }
    // Asking for help lifts the need for an output directory, but an unknown flag or a bad value
    // beside --help has already thrown by now.
    if (!options.help && options.out.empty()) {
        throw std::invalid_argument("--out DIR is required (see --help)");
    }
    return options;
}

} // namespace E2E
