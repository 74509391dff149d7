#pragma once

#include "robot/ShippedContent.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace E2E {

/// Builds an input script for --input-script a command at a time. Every command acts at the writer's current
/// frame; At and Wait move that frame, never back. A line leaves the frame where it is, so that later commands
/// may act while the finger moves.
class InputScriptWriter {
public:
    /// Frames of a `line` command from its start to its lift: the moves, then the three frames at rest.
    static int LineFrames(int moveFrames) { return moveFrames + 4; }

    int Frame() const { return _frame; }
    InputScriptWriter& At(int frame);
    InputScriptWriter& Wait(int frames);

    InputScriptWriter& Press(std::string_view path);
    InputScriptWriter& Shot(const std::filesystem::path& file);
    InputScriptWriter& Dump(const std::filesystem::path& file);
    InputScriptWriter& Quit();
    /// A drag in window pixels over `moveFrames` moves, lifted while the pointer still moves (a flick).
    InputScriptWriter& Drag(int x1, int y1, int x2, int y2, int moveFrames);
    /// A drag along the grid line in `moveFrames` moves; returns the frame in which the finger lifts, when the
    /// game judges the line.
    int Line(const GridLine& line, int moveFrames = 10);

    const std::string& Text() const { return _text; }
    void Write(const std::filesystem::path& file) const;

private:
    InputScriptWriter& Command(const std::string& command);

    int _frame = 0;
    std::string _text;
};

} // namespace E2E
