/*
 * Builds an input script as text, one line for each command, and writes it to a file in one go.
 * Command stamps each line with the current frame, which At alone changes; since At refuses to go
 * back, the lines stand in frame order.
 */
#include "robot/InputScriptWriter.hpp"

#include <fstream>
#include <stdexcept>

namespace E2E {

InputScriptWriter& InputScriptWriter::At(int frame)
{
    if (frame < _frame) {
        throw std::invalid_argument("frame " + std::to_string(frame) + " is before frame " + std::to_string(_frame) +
                                    ", where the script already is");
    }
    _frame = frame;
    return *this;
}

// Goes through At, so a negative count throws.
InputScriptWriter& InputScriptWriter::Wait(int frames) { return At(_frame + frames); }

InputScriptWriter& InputScriptWriter::Command(const std::string& command)
{
    _text += "@" + std::to_string(_frame) + " " + command + "\n";
    return *this;
}

InputScriptWriter& InputScriptWriter::Press(std::string_view path) { return Command("press " + std::string(path)); }
InputScriptWriter& InputScriptWriter::Shot(const std::filesystem::path& file)
{
    return Command("shot " + file.string());
}

InputScriptWriter& InputScriptWriter::Dump(const std::filesystem::path& file)
{
    return Command("dump " + file.string());
}

InputScriptWriter& InputScriptWriter::Quit() { return Command("quit"); }

InputScriptWriter& InputScriptWriter::Drag(int x1, int y1, int x2, int y2, int moveFrames)
{
    return Command("drag " + std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(x2) + " " +
                   std::to_string(y2) + " " + std::to_string(moveFrames));
}

int InputScriptWriter::Line(const GridLine& line, int moveFrames)
{
    Command("line " + std::to_string(line.x1) + " " + std::to_string(line.y1) + " " + std::to_string(line.x2) + " " +
            std::to_string(line.y2) + " " + std::to_string(moveFrames));
    // A line begun at frame 100 with 10 moves returns 114 while the writer stays at 100; the
    // caller must move on with At if the next command has to wait for the lift.
    return _frame + LineFrames(moveFrames);
}

void InputScriptWriter::Write(const std::filesystem::path& file) const
{
    std::ofstream out(file, std::ios::trunc);
    out << _text;
    // Tested after the output, so a file that could not be opened is caught here too.
    if (!out) {
        throw std::runtime_error(file.string() + " cannot be written");
    }
}

} // namespace E2E
