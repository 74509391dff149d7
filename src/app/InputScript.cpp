/*
 * Turns the text of an input script into a list of ScriptCommand entries whose frames never
 * decrease. ReadInputScript loads the file and passes its bytes to ParseInputScript, which cuts
 * them into lines, strips comments and gives each remaining line to ReadCommand. The frame of one
 * line is carried to the next, because relative frames count from it. Helpers report a mistake by
 * throwing LineError; ParseInputScript catches it and adds the script's name and line number. The
 * first mistake ends the reading, and the result then has an error and no script.
 */
#include "app/InputScript.hpp"

#include "engine/render/Window.hpp"
#include "engine/runtime/WholeFile.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <fstream>
#include <sstream>
#include <system_error>

namespace {

using Kind = ScriptCommand::Kind;

/// Window pixels further out than this are a typing slip, not a position.
constexpr float kMaxPixel = 1'000'000;
// Whole numbers of this size fit a float exactly, so the cast in ReadGridPoints loses nothing.
constexpr int kMaxGridPoint = 100'000;

// Ties a command's word to its kind. The arguments text serves the messages alone; the counts that
// are enforced stand in ReadCommand.
struct CommandSpec {
    std::string_view name;
    Kind kind;
    const char* arguments;  ///< as the messages name them
};

// A new command needs an entry here, a case in ReadCommand and its name in the message of
// FindCommand.
constexpr CommandSpec kCommands[] = {
    {"down", Kind::Down, "X Y"},
    {"move", Kind::Move, "X Y"},
    {"up", Kind::Up, "X Y"},
    {"drag", Kind::Drag, "X1 Y1 X2 Y2 [FRAMES]"},
    {"line", Kind::Line, "GX1 GY1 GX2 GY2 [FRAMES]"},
    {"press", Kind::Press, "PATH"},
    {"key", Kind::Key, "NAME"},
    {"shot", Kind::Shot, "FILE"},
    {"dump", Kind::Dump, "FILE"},
    {"quit", Kind::Quit, ""},
};

// The line feed is absent because lines are already split at it. The carriage return is present so
// that files with CRLF line ends read the same.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The result is a view into the same characters, so it lives no longer than they do.
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

/// The first word of `text` and what follows it.
std::pair<std::string_view, std::string_view> SplitWord(std::string_view text)
{
    text = Trim(text);
    std::size_t end = 0;
    while (end < text.size() && !IsSpace(text[end])) {
        ++end;
    }
    return {text.substr(0, end), Trim(text.substr(end))};
}

// Splits at runs of blanks by taking off the first word until none is left; blank text gives an
// empty list.
std::vector<std::string_view> Words(std::string_view text)
{
    std::vector<std::string_view> words;
    for (;;) {
        auto [word, rest] = SplitWord(text);
        if (word.empty()) {
            return words;
        }
        words.push_back(word);
        text = rest;
    }
}

// The whole text must be used up, so "12a" and "1.5" fail. A minus sign is accepted and a plus
// sign is not.
bool ParseWhole(std::string_view text, long long& out)
{
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && ec == std::errc() && ptr == text.data() + text.size();
}

bool ParseNumber(std::string_view text, float& out)
{
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // from_chars also reads "inf" and "nan", which isfinite keeps out of the positions.
    return !text.empty() && ec == std::errc() && ptr == text.data() + text.size() && std::isfinite(out);
}

// Carries a mistake in one line up to ParseInputScript. It does not derive from std::exception, so
// a handler for that type would not catch it.
class LineError {
public:
    explicit LineError(std::string message) : _message(std::move(message)) {}
    const std::string& Message() const { return _message; }

private:
    std::string _message;
};

/// The frame a line's prefix names, given the previous line's frame.
int ReadFrame(std::string_view prefix, int previous)
{
    // The length test refuses a lone "@" or "+" and makes both index 0 and substr(1) valid.
    if (prefix.size() < 2 || (prefix[0] != '@' && prefix[0] != '+')) {
        throw LineError(fmt::format("\"{}\" is not a frame: a line starts with @FRAME or +FRAMES, then a command",
                                    prefix));
    }
    long long number = 0;
    if (!ParseWhole(prefix.substr(1), number)) {
        throw LineError(fmt::format("\"{}\" is not a frame: the frame is a whole number", prefix));
    }
    // Reached by a prefix such as "+-5", whose number part is read as -5.
    if (number < 0) {
        throw LineError(fmt::format("{}: frames are not negative", prefix));
    }
    // Checked before the sum, which would overflow for the largest numbers.
    long long frame = number > kMaxScriptFrame ? number : prefix[0] == '@' ? number : previous + number;
    if (frame > kMaxScriptFrame) {
        throw LineError(fmt::format("{} is beyond frame {}, the last a script may name", prefix, kMaxScriptFrame));
    }
    // After a line at frame 120, "+30" gives 150, "@120" acts in the same frame, and "@100" is
    // refused. A "+" prefix cannot fail here, since its number is not negative.
    if (frame < previous) {
        throw LineError(fmt::format("{} goes back in time: the previous line acts at frame {}", prefix, previous));
    }
    return static_cast<int>(frame);
}

// The reference points into the constant table, so it stays valid for the whole run.
const CommandSpec& FindCommand(std::string_view name)
{
    for (const CommandSpec& spec : kCommands) {
        if (spec.name == name) {
            return spec;
        }
    }
    throw LineError(fmt::format(
        "unknown command \"{}\" (the commands are down, move, up, drag, line, press, key, shot, dump and quit)", name));
}

void ReadPixels(const CommandSpec& spec, const std::vector<std::string_view>& args, ScriptCommand& command)
{
    // Stops at four values because the fifth word of a drag is its frame count, which
    // ReadDragFrames reads. For down, move and up there are just two.
    for (std::size_t i = 0; i < args.size() && i < 4; ++i) {
        float value = 0;
        if (!ParseNumber(args[i], value) || std::abs(value) > kMaxPixel) {
            throw LineError(fmt::format("{} {}: \"{}\" is not a pixel position", spec.name, spec.arguments, args[i]));
        }
        command.values[i] = value;
    }
}

void ReadGridPoints(const CommandSpec& spec, const std::vector<std::string_view>& args, ScriptCommand& command)
{
    // Indexes four words without asking how many there are, so the count must have been checked
    // before the call.
    for (std::size_t i = 0; i < 4; ++i) {
        long long value = 0;
        if (!ParseWhole(args[i], value) || value < -kMaxGridPoint || value > kMaxGridPoint) {
            throw LineError(fmt::format("{} {}: \"{}\" is not a grid coordinate (a whole number)", spec.name,
                                        spec.arguments, args[i]));
        }
        command.values[i] = static_cast<float>(value);
    }
}

void ReadDragFrames(const CommandSpec& spec, const std::vector<std::string_view>& args, ScriptCommand& command)
{
    // Without a fifth word the command keeps the frame count it was created with.
    if (args.size() < 5) {
        return;
    }
    long long frames = 0;
    if (!ParseWhole(args[4], frames) || frames < 1 || frames > kMaxDragFrames) {
        throw LineError(fmt::format("{} {}: FRAMES \"{}\" is not a whole number from 1 to {}", spec.name,
                                    spec.arguments, args[4], kMaxDragFrames));
    }
    command.frames = static_cast<int>(frames);
}

void CheckFolder(const CommandSpec& spec, const std::string& file)
{
    std::filesystem::path folder = std::filesystem::path(file).parent_path();
    std::error_code error;
    // A bare file name has no folder part and passes. With the error_code form a failed query does
    // not throw but counts as no folder, and ends in the same message.
    if (!folder.empty() && !std::filesystem::is_directory(folder, error)) {
        throw LineError(fmt::format("{} {}: the folder {} does not exist", spec.name, file, folder.string()));
    }
}

// Reads frame, name and arguments in that order, so the leftmost mistake tends to be the one
// reported. After a line at frame 10, "+5 drag 10 20 30 40 8" becomes a Drag at frame 15 with the
// values 10, 20, 30, 40 and 8 frames.
ScriptCommand ReadCommand(std::string_view content, int previousFrame)
{
    auto [prefix, afterPrefix] = SplitWord(content);
    ScriptCommand command;
    command.frame = ReadFrame(prefix, previousFrame);
    auto [name, rest] = SplitWord(afterPrefix);
    if (name.empty()) {
        throw LineError(fmt::format("{} names no command", prefix));
    }
    const CommandSpec& spec = FindCommand(name);
    command.kind = spec.kind;
    std::vector<std::string_view> args = Words(rest);
    // Runs before the readers, which rely on the count. For quit the arguments text is empty, so
    // "no arguments" takes its place in the message.
    auto expectCount = [&](std::size_t least, std::size_t most) {
        if (args.size() < least || args.size() > most) {
            throw LineError(fmt::format("{} takes {}{}, not {} argument{}", spec.name, spec.arguments,
                                        most == 0 ? "no arguments" : "", args.size(), args.size() == 1 ? "" : "s"));
        }
    };
    switch (spec.kind) {
    case Kind::Down:
    case Kind::Move:
    case Kind::Up:
        expectCount(2, 2);
        ReadPixels(spec, args, command);
        break;
    case Kind::Drag:
        expectCount(4, 5);
        ReadPixels(spec, args, command);
        ReadDragFrames(spec, args, command);
        break;
    case Kind::Line:
        expectCount(4, 5);
        ReadGridPoints(spec, args, command);
        ReadDragFrames(spec, args, command);
        break;
    case Kind::Press:
        // Object names may hold spaces, so the path is the rest of the line.
        expectCount(1, SIZE_MAX);
        // Copied, because rest is a view of the script's text, which ReadInputScript gives up on
        // return.
        command.text = std::string(rest);
        break;
    case Kind::Key: {
        expectCount(1, SIZE_MAX);
        // The canonical spelling is what gets stored, and an unknown key is refused while reading,
        // not halfway through a run.
        std::optional<std::string> key = Engine::Render::CanonicalKeyName(rest);
        if (!key) {
            throw LineError(fmt::format("key {}: no such key (names as SDL spells them: Escape, Return, R, F11, "
                                        "with Ctrl+, Alt+ or Shift+ in front)",
                                        rest));
        }
        command.text = *key;
        break;
    }
    case Kind::Shot:
    case Kind::Dump:
        expectCount(1, SIZE_MAX);
        // File names may hold blanks as well, so the rest of the line is taken here too.
        command.text = std::string(rest);
        CheckFolder(spec, command.text);
        break;
    case Kind::Quit:
        expectCount(0, 0);
        break;
    }
    return command;
}

} // namespace

// Text without any command gives a script with an empty list, which is a success and not an error.
InputScriptResult ParseInputScript(std::string_view text, const std::string& name)
{
    InputScriptResult result;
    InputScript script;
    script.name = name;
    int previousFrame = 0;
    int lineNumber = 0;
    // Some editors start a UTF-8 file with a byte-order mark; it is not part of the first line.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    while (!text.empty()) {
        ++lineNumber;
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a line feed is taken whole, and the emptied text then ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // The first '#' starts a comment wherever it stands, so a path or file name in a script
        // cannot contain one.
        std::string_view content = Trim(line.substr(0, line.find('#')));
        if (content.empty()) {
            continue;
        }
        // UTF-16 text has such bytes beside its ASCII letters; the test comes before ReadCommand,
        // so the message names the likely cause.
        if (content.find('\0') != std::string_view::npos) {
            result.error = fmt::format("input script {} line {}: the line holds a NUL byte (not a text file?)", name,
                                       lineNumber);
            return result;
        }
        try {
            ScriptCommand command = ReadCommand(content, previousFrame);
            command.line = lineNumber;
            // Moves on with each command read; blank and comment lines leave it alone, so a "+"
            // prefix counts from the last command.
            previousFrame = command.frame;
            script.commands.push_back(std::move(command));
        } catch (const LineError& error) {
            result.error = fmt::format("input script {} line {}: {}", name, lineNumber, error.Message());
            return result;
        }
    }
    result.script = std::move(script);
    return result;
}

InputScriptResult ReadInputScript(const std::filesystem::path& file)
{
    // Scripts are typed by hand; a few megabytes is far beyond any real one.
    constexpr std::size_t kMaxScriptBytes = 8u << 20;
    InputScriptResult result;
    Engine::WholeFileRead read = Engine::ReadWholeFile(file, kMaxScriptBytes);
    switch (read.outcome) {
    case Engine::WholeFileRead::Outcome::Read:
        return ParseInputScript(read.bytes, file.string());
    case Engine::WholeFileRead::Outcome::Missing:
        result.error = fmt::format("input script {} cannot be read: there is no such file", file.string());
        break;
    case Engine::WholeFileRead::Outcome::Refused:
        result.error = fmt::format("input script {} cannot be read: {}", file.string(), read.error);
        break;
    }
    return result;
}
