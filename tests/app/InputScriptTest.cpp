/*
 * Checks the input script parser, both on text held in memory and on files. Valid scripts are
 * compared command by command with their line, frame, values and text, while a table of bad lines
 * fixes the line number and the telling part of each message. The last test goes through
 * ReadInputScript and covers paths that are missing, are not regular files, or hold a good script.
 */
#include "app/InputScript.hpp"

#include "common/TempDir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace {

using namespace std::string_literals;
using Kind = ScriptCommand::Kind;

// A refused script fails the test but does not stop it: the caller gets an empty script, so it
// should assert the number of commands before indexing them.
InputScript Parse(const std::string& text)
{
    InputScriptResult result = ParseInputScript(text, "S");
    EXPECT_TRUE(result.script.has_value()) << result.error;
    return result.script.value_or(InputScript{});
}

TEST(InputScript, ReadsEveryCommandWithItsFrameAndLine)
{
    InputScript script = Parse("# a comment line\n"
                               "\n"
                               "@0 down 10 20   # pointer down\n"
                               "+5 move 10.5 -3\n"
                               "+0 up 11 21\n"
                               "@30\tdrag 1 2 3 4\n"
                               "+2 drag 1 2 3 4 7\r\n"
                               "@40 line 0 0 3 -3\n"
                               "+1 line 1 2 3 4 2\n"
                               "@50 press Canvas/Settings Panel/Close\n"
                               "+1 key escape\n"
                               "+1 key ctrl+q\n"
                               "+1 key shift+alt+return\n"
                               "+1 key Left Shift\n"
                               "+1 key Ctrl++\n"
                               "@60 shot out.png\n"
                               "+0 dump state.json\n"
                               "+1 quit\n");
    struct Expected {
        Kind kind;
        int line;
        int frame;
        std::array<float, 4> values;
        int frames;
        std::string text;
    };
    // The fifth column is 10 wherever the script gives no frame count, even for commands that take
    // none. Key names come back in one spelling and modifier order, so "shift+alt+return" becomes
    // "Alt+Shift+Return"; in "Ctrl++" the second plus is the key itself.
    const std::vector<Expected> expected = {
        {Kind::Down, 3, 0, {10, 20, 0, 0}, 10, ""},
        {Kind::Move, 4, 5, {10.5f, -3, 0, 0}, 10, ""},
        {Kind::Up, 5, 5, {11, 21, 0, 0}, 10, ""},
        {Kind::Drag, 6, 30, {1, 2, 3, 4}, 10, ""},
        {Kind::Drag, 7, 32, {1, 2, 3, 4}, 7, ""},
        {Kind::Line, 8, 40, {0, 0, 3, -3}, 10, ""},
        {Kind::Line, 9, 41, {1, 2, 3, 4}, 2, ""},
        {Kind::Press, 10, 50, {}, 10, "Canvas/Settings Panel/Close"},
        {Kind::Key, 11, 51, {}, 10, "Escape"},
        {Kind::Key, 12, 52, {}, 10, "Ctrl+Q"},
        {Kind::Key, 13, 53, {}, 10, "Alt+Shift+Return"},
        {Kind::Key, 14, 54, {}, 10, "Left Shift"},
        {Kind::Key, 15, 55, {}, 10, "Ctrl++"},
        {Kind::Shot, 16, 60, {}, 10, "out.png"},
        {Kind::Dump, 17, 60, {}, 10, "state.json"},
        {Kind::Quit, 18, 61, {}, 10, ""},
    };
    // The loop indexes both lists by the same number, so a difference in size has to stop the test
    // here.
    ASSERT_EQ(script.commands.size(), expected.size());
    EXPECT_EQ(script.name, "S");
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const ScriptCommand& c = script.commands[i];
        const Expected& e = expected[i];
        SCOPED_TRACE("script line " + std::to_string(e.line));
        EXPECT_EQ(c.kind, e.kind);
        EXPECT_EQ(c.line, e.line);
        EXPECT_EQ(c.frame, e.frame);
        EXPECT_EQ(c.values, e.values);
        EXPECT_EQ(c.frames, e.frames);
        EXPECT_EQ(c.text, e.text);
    }
}

TEST(InputScript, AFirstRelativeLineCountsFromFrameZero)
{
    // With no previous command to count from, "+4" means frame 4.
    InputScript script = Parse("+4 quit\n");
    ASSERT_EQ(script.commands.size(), 1u);
    EXPECT_EQ(script.commands[0].frame, 4);
    // A text of comments and blank lines is a valid script without commands, not an error.
    EXPECT_TRUE(Parse("# only comments\n\n   \n").commands.empty());
}

TEST(InputScript, AByteOrderMarkIsNoPartOfTheFirstLine)
{
    // The three leading bytes are the UTF-8 byte order mark. If they were kept, the first line
    // would no longer begin with "@".
    InputScript script = Parse("\xEF\xBB\xBF@2 key R\n+1 quit");
    ASSERT_EQ(script.commands.size(), 2u);
    EXPECT_EQ(script.commands[0].frame, 2);
    EXPECT_EQ(script.commands[1].frame, 3) << "a last line without a newline counts";
}

struct BadLine {
    std::string text;
    int line;
    std::string message;  ///< a part of what follows "input script S line N: "
};

// Lets a failing case print its message instead of the raw bytes of the struct.
void PrintTo(const BadLine& bad, std::ostream* out) { *out << '"' << bad.message << '"'; }

class InputScriptBadLine : public testing::TestWithParam<BadLine> {};

TEST_P(InputScriptBadLine, IsRefusedWithItsLineNumber)
{
    const BadLine& bad = GetParam();
    InputScriptResult result = ParseInputScript(bad.text, "S");
    EXPECT_FALSE(result.script.has_value());
    std::string prefix = "input script S line " + std::to_string(bad.line) + ": ";
    // Searching backwards from position 0 can match only at the very start, so the error has to
    // begin with the prefix; the message part may then stand anywhere.
    EXPECT_EQ(result.error.rfind(prefix, 0), 0u) << result.error;
    EXPECT_NE(result.error.find(bad.message), std::string::npos) << result.error;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, InputScriptBadLine,
    testing::Values(
        BadLine{"@0 down 1 2\n@1 jump 3\n", 2, "unknown command \"jump\""},
        BadLine{"down 1 2\n", 1, "\"down\" is not a frame: a line starts with @FRAME or +FRAMES"},
        BadLine{"@ down 1 2\n", 1, "\"@\" is not a frame"},
        BadLine{"@1x down 1 2\n", 1, "\"@1x\" is not a frame: the frame is a whole number"},
        BadLine{"@-1 down 1 2\n", 1, "@-1: frames are not negative"},
        BadLine{"@0 quit\n+-2 quit\n", 2, "+-2: frames are not negative"},
        BadLine{"@10 quit\n# fine\n@9 quit\n", 3, "@9 goes back in time: the previous line acts at frame 10"},
        BadLine{"@100000001 quit\n", 1, "beyond frame 100000000"},
        BadLine{"@100000000 quit\n+1 quit\n", 2, "+1 is beyond frame 100000000"},
        // A step that the previous frame would push past the largest whole number is refused, not wrapped.
        BadLine{"@2 quit\n+9223372036854775807 quit\n", 2, "+9223372036854775807 is beyond frame 100000000"},
        BadLine{"@3\n", 1, "@3 names no command"},
        BadLine{"@0 down 1\n", 1, "down takes X Y, not 1 argument"},
        BadLine{"@0 move 1 2 3\n", 1, "move takes X Y, not 3 arguments"},
        BadLine{"@0 up one 2\n", 1, "up X Y: \"one\" is not a pixel position"},
        BadLine{"@0 down nan 2\n", 1, "\"nan\" is not a pixel position"},
        BadLine{"@0 down 1 1e9\n", 1, "\"1e9\" is not a pixel position"},
        BadLine{"@0 drag 1 2 3\n", 1, "drag takes X1 Y1 X2 Y2 [FRAMES], not 3 arguments"},
        BadLine{"@0 drag 1 2 3 4 0\n", 1, "FRAMES \"0\" is not a whole number from 1 to 1000000"},
        BadLine{"@0 drag 1 2 3 4 2.5\n", 1, "FRAMES \"2.5\""},
        BadLine{"@0 line 0 0 3 3 4 5\n", 1, "line takes GX1 GY1 GX2 GY2 [FRAMES], not 6 arguments"},
        BadLine{"@0 line 0 0.5 3 3\n", 1, "\"0.5\" is not a grid coordinate (a whole number)"},
        BadLine{"@0 press\n", 1, "press takes PATH, not 0 arguments"},
        BadLine{"@0 press   # no path, only a comment\n", 1, "press takes PATH"},
        BadLine{"@0 key\n", 1, "key takes NAME"},
        BadLine{"@0 key Esc\n", 1, "key Esc: no such key"},
        BadLine{"@0 key Ctrl+\n", 1, "key Ctrl+: no such key"},
        BadLine{"@0 shot\n", 1, "shot takes FILE"},
        BadLine{"@0 dump no-such-folder-here/state.json\n", 1,
                "dump no-such-folder-here/state.json: the folder no-such-folder-here does not exist"},
        BadLine{"@0 quit now\n", 1, "quit takes no arguments, not 1 argument"},
        BadLine{"@0 quit\n@1 do\0wn 1 2\n"s, 2, "NUL byte"}));

TEST(InputScript, AFileThatCannotBeReadIsRefusedByName)
{
    TestCommon::TempDir dir;
    InputScriptResult missing = ReadInputScript(dir / "absent.txt");
    EXPECT_FALSE(missing.script.has_value());
    EXPECT_EQ(missing.error,
              "input script " + (dir / "absent.txt").string() + " cannot be read: there is no such file");

    // A folder does exist, so it gets a different message from the missing file above.
    InputScriptResult folder = ReadInputScript(dir.Path());
    EXPECT_FALSE(folder.script.has_value());
    EXPECT_NE(folder.error.find("not a file"), std::string::npos) << folder.error;

    // A FIFO is refused at once instead of waiting for a writer that never comes.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    InputScriptResult pipe = ReadInputScript(dir / "pipe");
    EXPECT_FALSE(pipe.script.has_value());
    EXPECT_NE(pipe.error.find("cannot be read"), std::string::npos) << pipe.error;

    // The folder is made before the script names it, as a script that writes into a missing folder
    // can be refused while it is parsed.
    std::filesystem::create_directories(dir / "shots");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read back.
    std::ofstream(dir / "good.txt") << "@2 shot " << (dir / "shots" / "a.png").string() << "\n@3 quit\n";
    InputScriptResult good = ReadInputScript(dir / "good.txt");
    ASSERT_TRUE(good.script.has_value()) << good.error;
    // A script read from a file takes its path as its name, where ParseInputScript is handed one
    // by the caller.
    EXPECT_EQ(good.script->name, (dir / "good.txt").string());
    ASSERT_EQ(good.script->commands.size(), 2u);
    EXPECT_EQ(good.script->commands[0].text, (dir / "shots" / "a.png").string());
}

} // namespace
