#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// One command of an input script as read, before it is played (see ScriptRunner for when each acts).
struct ScriptCommand {
    enum class Kind { Down, Move, Up, Drag, Line, Press, Key, Shot, Dump, Quit };

    Kind kind = Kind::Quit;
    int line = 0;   ///< line number in the script, from 1
    int frame = 0;  ///< frame of the run it starts at, from 0
    /// down / move / up: x, y; drag: x1, y1, x2, y2 (window pixels, origin top left, y down);
    /// line: the grid points gx1, gy1, gx2, gy2 (whole numbers).
    std::array<float, 4> values{};
    int frames = 10;   ///< drag and line: frames the moves are spread over
    std::string text;  ///< press: object path; key: press name (canonical spelling); shot / dump: file
};

/// A script read in full: its commands in script order, their frames never going down.
struct InputScript {
    std::string name;  ///< the file as the command line gave it, for messages
    std::vector<ScriptCommand> commands;
};

/// The script, or the message that refuses it: "input script S line 7: ..." (no line for a file that
/// cannot be read).
struct InputScriptResult {
    std::optional<InputScript> script;
    std::string error;
};

/// Reads a script's text. One command a line: `@N CMD ARGS` (at frame N) or `+N CMD ARGS` (N frames after
/// the previous line's frame, after frame 0 for the first); `#` starts a comment; blank lines are skipped.
/// The folders of shot and dump files must exist (relative paths from the working directory).
InputScriptResult ParseInputScript(std::string_view text, const std::string& name);
InputScriptResult ReadInputScript(const std::filesystem::path& file);

/// The largest frame a script may name, and the most frames a drag may be spread over.
inline constexpr int kMaxScriptFrame = 100'000'000;
inline constexpr int kMaxDragFrames = 1'000'000;
