/*
 * Turns the program's arguments into a ParsedOptions, read from left to right, and holds the help
 * text. ParseCommandLine takes a flag, fetches the value behind it where one is needed, has
 * numbers checked by ParseInt and fills the matching field, which otherwise stays empty or false.
 * The first bad argument ends the reading with a message in error, so Ok() has to be asked before
 * the options are used. Files, folders and scene names are passed on without a look at whether
 * they exist.
 */
#include "app/CommandLine.hpp"

#include <charconv>
#include <limits>
#include <sstream>

namespace {

// Reads a whole decimal number from min to max, both included. When the text is a number outside
// the range, out has already been overwritten, so callers use it after a true result only.
bool ParseInt(const std::string& text, long long min, long long max, long long& out)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    auto [ptr, ec] = std::from_chars(begin, end, out);
    // from_chars stops at the first character that does not fit, so "12x" leaves ptr before the x
    // and is refused. It skips no blanks and takes no plus sign: " 12" and "+12" fail too.
    return ec == std::errc() && ptr == end && !text.empty() && out >= min && out <= max;
}

} // namespace

// Defaults and formats are repeated here by hand, so a change to a flag or a script command has to
// be made in this text as well.
std::string UsageText()
{
    return "Usage: fenceline [options]\n"
           "  --help                 show this help and exit\n"
           "  --version              print the application version and exit\n"
           "  --headless             run without a window (SDL dummy video, software renderer, no audio)\n"
           "  --frames N             run N frames at a fixed 1/60 s step, then exit\n"
           "  --screenshot FILE      write the last frame as a PNG picture when the game ends\n"
           "  --data-dir DIR         keep preferences here (default: $XDG_DATA_HOME/fenceline)\n"
           "  --seed N               seed the game's random numbers\n"
           "  --scene NAME           start in this scene (default: PreloadScene)\n"
           "  --level N              play level N (1-based) next; raises the furthest level to N when it is lower\n"
           "  --safe-area L,T,R,B    simulate a phone's safe-area insets in pixels\n"
           "  --window-size W,H      open the window (or the headless surface) W x H pixels large\n"
           "  --input-script FILE    play the input commands of FILE (fixed 1/60 s steps; headless runs end\n"
           "                         after its last command or at its quit)\n"
           "  --dump-state FILE      write the run's state as JSON (frame, scene, prefs, ui, ...) when it ends\n"
           "\n"
           "Input script: one command a line, '#' starts a comment. A line is '@N CMD ARGS' (at frame N, frames\n"
           "counting the run's steps from 0) or '+N CMD ARGS' (N frames after the previous line). Commands:\n"
           "  down X Y | move X Y | up X Y        pointer at window pixels (origin top left, y down)\n"
           "  drag X1 Y1 X2 Y2 [FRAMES]           down; a move in each of the next FRAMES (10) frames; then up\n"
           "  line GX1 GY1 GX2 GY2 [FRAMES]       a drag between board grid points, resting 3 frames before the up\n"
           "  press PATH                          click the centre of the shown element PATH (as in the dump)\n"
           "  key NAME                            a key press: Escape, R, Return, F11, Ctrl+Q, Alt+Return\n"
           "  shot FILE | dump FILE               PNG picture / state dump of the frame, once it is drawn\n"
           "  quit                                end the run after this frame\n"
           "Input of frame N is handled at the start of frame N; shot and dump see frame N drawn.\n";
}

// Flags may come in any order, and one given twice keeps its last value. Reading goes on after
// --help, so a bad argument behind it still yields an error.
ParsedOptions ParseCommandLine(const std::vector<std::string>& arguments)
{
    ParsedOptions parsed;
    GameOptions& o = parsed.options;
    // Returns a copy of parsed: the options read before the mistake are still in it, next to the
    // message.
    auto fail = [&](const std::string& message) {
        parsed.error = message;
        return parsed;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& flag = arguments[i];
        // Moves i on to the value, so that the loop's own step then lands on the next flag. The
        // next argument is taken whatever it looks like, and false means there was none.
        auto value = [&](std::string& out) {
            if (i + 1 >= arguments.size()) {
                return false;
            }
            out = arguments[++i];
            return true;
        };
        std::string text;
        long long number = 0;
        if (flag == "--help" || flag == "-h") {
            o.help = true;
        } else if (flag == "--version") {
            o.version = true;
        } else if (flag == "--headless") {
            o.headless = true;
        } else if (flag == "--frames") {
            // value() has to run first, as it fills the text that ParseInt reads. The upper limit
            // makes the cast to int below lossless.
            if (!value(text) || !ParseInt(text, 0, std::numeric_limits<int>::max(), number)) {
                return fail("--frames needs a whole number of frames (0 or more)");
            }
            o.frames = static_cast<int>(number);
        } else if (flag == "--screenshot") {
            if (!value(text) || text.empty()) {
                return fail("--screenshot needs a file name");
            }
            o.screenshot = text;
        } else if (flag == "--data-dir") {
            if (!value(text) || text.empty()) {
                return fail("--data-dir needs a directory");
            }
            o.dataDir = text;
        } else if (flag == "--seed") {
            // number is a long long, so the full unsigned 32-bit range passes through it without
            // overflow.
            if (!value(text) || !ParseInt(text, 0, std::numeric_limits<std::uint32_t>::max(), number)) {
                return fail("--seed needs a whole number from 0 to 4294967295");
            }
            o.seed = static_cast<std::uint32_t>(number);
        } else if (flag == "--scene") {
            if (!value(text) || text.empty()) {
                return fail("--scene needs a scene name");
            }
            o.scene = text;
        } else if (flag == "--level") {
            // A check of the range alone; RunGame hands the number to ApplyLevelOption, which can
            // still refuse it.
            if (!value(text) || !ParseInt(text, 1, 1000000, number)) {
                return fail("--level needs a level number from 1 on");
            }
            o.level = static_cast<int>(number);
        } else if (flag == "--safe-area") {
            if (!value(text)) {
                return fail("--safe-area needs four pixel insets: L,T,R,B");
            }
            std::vector<int> insets;
            std::stringstream parts(text);
            std::string part;
            // "0,47,0,34" gives left 0, top 47, right 0 and bottom 34. An empty part, as in
            // "0,,0,34", is refused by ParseInt.
            while (std::getline(parts, part, ',')) {
                if (!ParseInt(part, 0, 100000, number)) {
                    return fail("--safe-area needs four whole, non-negative pixel insets: L,T,R,B");
                }
                insets.push_back(static_cast<int>(number));
            }
            // AddPlatform reads insets 0 to 3 without a check of its own, so exactly four must get
            // through here. An empty value has no parts and is refused here too.
            if (insets.size() != 4) {
                return fail("--safe-area needs four pixel insets: L,T,R,B");
            }
            o.safeArea = insets;
        } else if (flag == "--window-size") {
            const char* usage = "--window-size needs a width and a height in pixels, from 360,640 to 8192,8192: W,H";
            long long width = 0;
            long long height = 0;
            std::size_t comma = std::string::npos;
            // The order matters: the text is fetched, the comma found, and then both sides are
            // read. "720,1280" splits at index 3 into 720 and 1280; in "720,1280,5" the second
            // side is "1280,5", which is not a number.
            if (!value(text) || (comma = text.find(',')) == std::string::npos ||
                !ParseInt(text.substr(0, comma), 360, 8192, width) || !ParseInt(text.substr(comma + 1), 640, 8192, height)) {
                return fail(usage);
            }
            o.windowSize = std::pair{static_cast<int>(width), static_cast<int>(height)};
        } else if (flag == "--input-script") {
            if (!value(text) || text.empty()) {
                return fail("--input-script needs a file name");
            }
            o.inputScript = text;
        } else if (flag == "--dump-state") {
            if (!value(text) || text.empty()) {
                return fail("--dump-state needs a file name");
            }
            o.dumpState = text;
        } else {
            // Words without a flag in front end up here as well, since no option takes a
            // free-standing argument.
            return fail("unknown option " + flag + " (see --help)");
        }
    }
    return parsed;
}
