/*
 * Checks that ReadWholeFile keeps to its byte limit and tells a missing file from a refused one,
 * and that WriteWholeFile changes a link's target instead of replacing the link.
 */
#include "engine/runtime/WholeFile.hpp"

#include "common/TempDir.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;
using Engine::ReadWholeFile;
using Engine::WholeFileRead;
using Engine::WriteWholeFile;

TEST(WholeFile, TheSizeLimitHoldsToTheByte)
{
    TestCommon::TempDir dir;
    std::ofstream(dir / "ten") << "0123456789";
    WholeFileRead fits = ReadWholeFile(dir / "ten", 10);
    EXPECT_EQ(fits.outcome, WholeFileRead::Outcome::Read);
    EXPECT_EQ(fits.bytes, "0123456789");
    // Ten bytes against a limit of nine: the file is refused as a whole, with no partial content
    // returned.
    WholeFileRead over = ReadWholeFile(dir / "ten", 9);
    EXPECT_EQ(over.outcome, WholeFileRead::Outcome::Refused);
    EXPECT_EQ(over.error, "it holds more than 9 bytes");
    EXPECT_TRUE(over.bytes.empty());
    EXPECT_EQ(ReadWholeFile(dir / "absent", 10).outcome, WholeFileRead::Outcome::Missing);
}

TEST(WholeFile, AWriteThroughALinkKeepsTheLink)
{
    TestCommon::TempDir dir;
    fs::create_directory(dir / "kept");
    std::ofstream(dir / "kept" / "prefs.json") << "old";
    fs::create_symlink(dir / "kept" / "prefs.json", dir / "prefs.json");
    std::string error;
    ASSERT_TRUE(WriteWholeFile(dir / "prefs.json", "new", error)) << error;
    EXPECT_TRUE(fs::is_symlink(dir / "prefs.json"));
    EXPECT_EQ(ReadWholeFile(dir / "kept" / "prefs.json", 100).bytes, "new");
    // The distance counts directory entries, and 1 is prefs.json alone; the link lies one folder
    // up and is not counted.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "kept"), fs::directory_iterator()), 1)
        << "no temporary file left";
}

} // namespace
