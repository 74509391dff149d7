// The input script reader (--input-script).
//
// Properties: a refused script gives no commands and a message that names the script and the line; a taken
// one has its frames never going down, within the script limits, on lines in order, with every value in
// range; written back as a script of "@FRAME command arguments" lines it is read again to the same commands.

#include "app/InputScript.hpp"
#include "common/FuzzCheck.hpp"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using Kind = ScriptCommand::Kind;

constexpr const char* kName = "fuzz.script";

const char* NameOf(Kind kind)
{
    switch (kind) {
    case Kind::Down: return "down";
    case Kind::Move: return "move";
    case Kind::Up: return "up";
    case Kind::Drag: return "drag";
    case Kind::Line: return "line";
    case Kind::Press: return "press";
    case Kind::Key: return "key";
    case Kind::Shot: return "shot";
    case Kind::Dump: return "dump";
    case Kind::Quit: return "quit";
    }
    return "?";
}

// Turns the commands back into script text, one per line, for the second parse. The frame count is
// written for Drag and Line only; for the other kinds, Same still compares it, so the parser must
// give them the same count both times. Floats print in fmt's shortest form that reads back to the
// same value, for example 0.1f as 0.1, which lets Same compare exactly.
std::string Write(const InputScript& script)
{
    std::string text;
    for (const ScriptCommand& c : script.commands) {
        text += fmt::format("@{} {}", c.frame, NameOf(c.kind));
        switch (c.kind) {
        case Kind::Down:
        case Kind::Move:
        case Kind::Up:
            text += fmt::format(" {} {}", c.values[0], c.values[1]);
            break;
        case Kind::Drag:
            text += fmt::format(" {} {} {} {} {}", c.values[0], c.values[1], c.values[2], c.values[3], c.frames);
            break;
        case Kind::Line:
            // Line coordinates go out as whole numbers, 2.0 as 2. A fraction would be rounded away
            // here and then show up as a difference in Same.
            text += fmt::format(" {} {} {} {} {}", std::lround(c.values[0]), std::lround(c.values[1]),
                                std::lround(c.values[2]), std::lround(c.values[3]), c.frames);
            break;
        case Kind::Press:
        case Kind::Key:
        case Kind::Shot:
        case Kind::Dump:
            text += " " + c.text;
            break;
        case Kind::Quit:
            break;
        }
        text += '\n';
    }
    return text;
}

// Leaves out the line number: Write puts command i on line i + 1, wherever it stood in the input.
// The float comparison is exact, and a NaN would never equal itself.
bool Same(const ScriptCommand& a, const ScriptCommand& b)
{
    return a.kind == b.kind && a.frame == b.frame && a.values == b.values && a.frames == b.frames && a.text == b.text;
}

// Both running values start at 0, so a negative frame fails and the first line must be at least 1.
// Frames may repeat but lines may not: frames 0, 5, 5 pass, while 5 followed by 4 fails.
void CheckTaken(const InputScript& script)
{
    int frame = 0;
    int line = 0;
    for (const ScriptCommand& c : script.commands) {
        FUZZ_CHECK(c.frame >= frame && c.frame <= kMaxScriptFrame, "frame " + std::to_string(c.frame));
        FUZZ_CHECK(c.line > line, "line " + std::to_string(c.line) + " after " + std::to_string(line));
        // Holds for every kind, so a command whose frame count is never written must still carry
        // at least 1.
        FUZZ_CHECK(c.frames >= 1 && c.frames <= kMaxDragFrames, "frames " + std::to_string(c.frames));
        for (float value : c.values) {
            FUZZ_CHECK(std::isfinite(value), "a value that is not finite");
        }
        if (c.kind == Kind::Press || c.kind == Kind::Key || c.kind == Kind::Shot || c.kind == Kind::Dump) {
            // Write appends this text unquoted, so a line feed in it would split the command in
            // two, and an empty text would leave the command without its argument.
            FUZZ_CHECK(!c.text.empty() && c.text.find_first_of("#\n") == std::string::npos, "text " + c.text);
        }
        frame = c.frame;
        line = c.line;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    InputScriptResult result = ParseInputScript(text, kName);
    if (!result.script) {
        FUZZ_CHECK(result.error.starts_with(std::string("input script ") + kName + " line "), result.error);
        return 0;
    }
    FUZZ_CHECK(result.error.empty(), "a taken script carries an error: " + result.error);
    FUZZ_CHECK(result.script->name == kName, "the script lost its name");
    CheckTaken(*result.script);

    std::string written = Write(*result.script);
    InputScriptResult again = ParseInputScript(written, kName);
    FUZZ_CHECK(again.script.has_value(), "a script written back is refused: " + again.error + "\n" + written);
    // Equal counts keep the indexing into both lists in the loop below within bounds.
    FUZZ_CHECK(again.script->commands.size() == result.script->commands.size(), "command count of\n" + written);
    for (std::size_t i = 0; i < again.script->commands.size(); ++i) {
        FUZZ_CHECK(Same(again.script->commands[i], result.script->commands[i]),
                   "command " + std::to_string(i + 1) + " read back differs:\n" + written);
    }
    return 0;
}
