/*
 * Tests a log handler that writes lines into a ring of numbered files, using a temporary directory
 * and a fixed clock. Init starts file 0 with a header, Log appends a line and moves to the next
 * index once the size limit is crossed, and Uninit returns the index to -1. Log throws unless Init
 * has run and Uninit has not followed it. Whole file contents are compared, so header, line format
 * and rotation are checked together.
 */
#include "common/TempDir.hpp"
#include "core/errors/SystemExceptions.hpp"
#include "core/logging/FileLogHandler.hpp"
#include "core/logging/LogRecord.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace Quillhaven::QuillCore;
using namespace Quillhaven::QuillCore::Logging;
using Utils::DateTime;
using Utils::DateTimeKind;

namespace {

// Reads in binary so that line feeds come back unchanged on every platform. A file that cannot be
// opened gives an empty string, just like an empty file.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class FileLogHandlerTest : public ::testing::Test {
protected:
    std::shared_ptr<FileLogHandler> MakeHandler(std::uint32_t maxFileSize, std::uint32_t maxFilesCount)
    {
        auto settings = std::make_shared<FileLogHandler::Settings>(_dir.Path().string(), "game", "Fenceline log",
                                                                   maxFileSize, maxFilesCount);
        // The clock callback reads _now through this, so it must not be called after the fixture
        // is gone; the fixed time makes the stamps match Line.
        return std::make_shared<FileLogHandler>(settings, [this] { return _now; });
    }
    std::string File(int index) const { return ReadFile(_dir / ("game_" + std::to_string(index) + ".log")); }
    static std::string Line(const std::string& message)
    {
        return "[2024-03-07 18:05:09] [Board] [Info] " + message + "\n";
    }

    TestCommon::TempDir _dir;
    DateTime _now{2024, 3, 7, 18, 5, 9, DateTimeKind::Local};
};

} // namespace

TEST_F(FileLogHandlerTest, InitStartsFileZeroWithTheHeader)
{
    auto handler = MakeHandler(1000, 3);
    handler->Init();
    EXPECT_EQ(handler->CurrentFileIndex(), 0);
    EXPECT_EQ(File(0), "Fenceline log\n\n");
    handler->Log("Board", LogLevel::Info, "first");
    handler->Log("Board", LogLevel::Info, "second");
    EXPECT_EQ(File(0), "Fenceline log\n\n" + Line("first") + Line("second"));
    // Every line reads back as a record.
    LogRecord record(Line("second"));
    EXPECT_EQ(record.Message, "second\n");
}

TEST_F(FileLogHandlerTest, RotatesThroughThreeFilesDeletingOldContent)
{
    // A line is 40 bytes, so the limit below is 81: two lines make 80, a third makes 120. The 15
    // header bytes would lift two lines to 95, yet the handler is expected to stay on file 0 after
    // the second.
    const std::size_t lineSize = Line("m0").size();
    // Two lines fit; the third crosses the limit, stays in its file and moves the handler on.
    auto handler = MakeHandler(static_cast<std::uint32_t>(2 * lineSize + 1), 3);
    std::filesystem::create_directories(_dir.Path());
    std::ofstream(_dir / "game_1.log") << "stale content from an earlier run\n";
    handler->Init();

    std::vector<int> indexAfterEach;
    for (int i = 0; i < 12; ++i) {
        // The remainder keeps the names at two characters, so all lines have equal length; the
        // last two messages appear again as m0 and m1.
        handler->Log("Board", LogLevel::Info, "m" + std::to_string(i % 10));
        indexAfterEach.push_back(handler->CurrentFileIndex());
    }
    EXPECT_EQ(indexAfterEach, (std::vector<int>{0, 0, 1, 1, 1, 2, 2, 2, 0, 0, 0, 1}));
    // Each wrap started a file afresh: file 0 lost m0..m2, file 1 lost m3..m5 (and the stale text before).
    EXPECT_EQ(File(0), "Fenceline log\n\n" + Line("m9") + Line("m0") + Line("m1"));
    EXPECT_EQ(File(1), "Fenceline log\n\n");
    EXPECT_EQ(File(2), "Fenceline log\n\n" + Line("m6") + Line("m7") + Line("m8"));
    EXPECT_EQ(handler->GetLogFiles().size(), 3u);
}

TEST_F(FileLogHandlerTest, RefusesToLogOutsideInitAndUninit)
{
    auto handler = MakeHandler(1000, 3);
    // Round 0 meets a handler never initialised, round 1 one already shut down; both must refuse
    // alike.
    for (int round = 0; round < 2; ++round) {
        try {
            handler->Log("Board", LogLevel::Info, "lost");
            FAIL() << "logged while not initialised";
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message(), "Uninited logHandler used. Call Init() before log anything");
            EXPECT_FALSE(error.IsSystemFamily());
        }
        handler->Init();
        handler->Log("Board", LogLevel::Info, "kept");
        handler->Uninit();
        EXPECT_EQ(handler->CurrentFileIndex(), -1);
    }
    // Uninit touches no file; the second Init started file 0 over.
    EXPECT_EQ(File(0), "Fenceline log\n\n" + Line("kept"));
}

TEST_F(FileLogHandlerTest, PathsListingAndSettingsText)
{
    auto settings = std::make_shared<FileLogHandler::Settings>("/var/logs", "game", "H", 10, 3);
    EXPECT_EQ(settings->ToString(), "FilePath: /var/logs; FileName: game; Header: H; MaxFileSize: 10; MaxFilesCount: 3");
    FileLogHandler remote(settings);
    EXPECT_EQ(remote.GetFilePath(2), "/var/logs/game_2.log");

    std::ofstream(_dir / "game_x.log") << "";
    std::ofstream(_dir / "gamey_1.log") << "";
    std::ofstream(_dir / "game_1.txt") << "";
    auto handler = MakeHandler(10, 3);
    handler->Init();
    std::vector<std::string> files = handler->GetLogFiles();
    // The listing goes by the game_ prefix and the .log ending, not by a numeric index, so
    // game_x.log counts. The 15-byte header exceeds the limit of 10, yet Init does not move on to
    // game_1.log.
    EXPECT_EQ(files, (std::vector<std::string>{(_dir / "game_0.log").string(), (_dir / "game_x.log").string()}));

    FileLogHandler missingDir(std::make_shared<FileLogHandler::Settings>((_dir / "none").string(), "g", "", 1, 1));
    EXPECT_TRUE(missingDir.GetLogFiles().empty());
    EXPECT_THROW(FileLogHandler(nullptr), ArgumentNullException);
}

TEST_F(FileLogHandlerTest, FileSystemErrorsPropagateAndKeepTheState)
{
    FileLogHandler handler(std::make_shared<FileLogHandler::Settings>((_dir / "no/such/dir").string(), "g", "H", 10, 3));
    // Init does not create missing directories.
    EXPECT_THROW(handler.Init(), IOException);
    EXPECT_EQ(handler.CurrentFileIndex(), -1);

    auto working = MakeHandler(10, 3);
    working->Init();
    // A directory where the next ring file should go cannot be replaced by a file.
    std::filesystem::create_directories(_dir / "game_1.log" / "blocker");
    // The inner directory keeps game_1.log non-empty, so a plain remove fails as well. The 55-byte
    // line passes the limit of 10, and the failed move must leave the index at 0.
    EXPECT_THROW(working->Log("Board", LogLevel::Info, "crosses the limit"), IOException);
    EXPECT_EQ(working->CurrentFileIndex(), 0);
}
