/*
 * Pins down how the path helpers treat separators, relative and absolute joins, and extensions.
 * Several tests keep their cases in a table that a loop runs through, adding the input to the
 * failure message. The last test needs directories that exist, so it builds them inside a
 * temporary one.
 */
#include "common/TempDir.hpp"
#include "core/errors/SystemExceptions.hpp"
#include "core/utils/PathUtils.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace Quillhaven::QuillCore;
using namespace Quillhaven::QuillCore::Utils;

namespace {

struct TextCase {
    std::string input;
    std::string expected;
};

struct PairCase {
    std::string first;
    std::string second;
    std::string expected;
};

} // namespace

TEST(PathUtilsTest, NormalizeUsesSingleForwardSlashes)
{
    // Runs of either slash collapse into one forward slash and a trailing one stays. White space
    // alone becomes empty, but " a b " keeps its outer spaces.
    const std::vector<TextCase> cases = {
        {"a\\\\b//c", "a/b/c"}, {"", ""},          {"   ", ""},       {"\t\n", ""},
        {"/abs//path/", "/abs/path/"}, {"C:\\Games\\Fenceline", "C:/Games/Fenceline"},
        {"////", "/"},          {"plain", "plain"}, {" a b ", " a b "},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(PathUtils::Normalize(c.input), c.expected) << "input '" << c.input << "'";
    }
}

TEST(PathUtilsTest, MakeRelativeStepsFromTheRootDirectory)
{
    // The root counts as a directory even without a trailing slash, while the last part of the
    // target counts as a file: "/a/b" to "/a/b" is one step up and down again, "../b", and "/a/b/"
    // gives "./". Whole components are compared, so "/a/bc" is not under "/a/b". Results are
    // percent-encoded by UTF-8 byte, ü as %C3%BC.
    const std::vector<PairCase> cases = {
        {"/a/b", "/a/b/c/d.txt", "c/d.txt"},
        {"/a/b/", "/a/b/c/d.txt", "c/d.txt"},
        {"/a/b", "/a/c/d.txt", "../c/d.txt"},
        {"/a/b/c", "/x/y", "../../../x/y"},
        {"/a/b", "/a/bc/d", "../bc/d"},
        {"/a/b", "/a/b", "../b"},
        {"/a/b", "/a/b/", "./"},
        {"\\a\\b", "\\a\\b\\c", "c"},
        {"/data", "/data/my saves/ü.json", "my%20saves/%C3%BC.json"},
        {"/data", "relative\\file.txt", "relative/file.txt"},
    };
    for (const PairCase& c : cases) {
        EXPECT_EQ(PathUtils::MakeRelative(c.first, c.second), c.expected) << c.first << " -> " << c.second;
    }
}

TEST(PathUtilsTest, MakeRelativeRefusesARelativeRoot)
{
    // Caught by hand because the wording is checked too, which EXPECT_THROW alone cannot do.
    try {
        PathUtils::MakeRelative("data/saves", "/data/saves/a");
        FAIL() << "a relative root was accepted";
    } catch (const ArgumentException& error) {
        EXPECT_EQ(error.Message(), "root path is not absolute : 'data/saves'");
    }
    EXPECT_THROW(PathUtils::MakeRelative("", "/a"), ArgumentException);
}

TEST(PathUtilsTest, MakeFullAndCombineJoinChunks)
{
    EXPECT_EQ(PathUtils::MakeFull("/root\\dir", "sub\\file.txt"), "/root/dir/sub/file.txt");
    EXPECT_EQ(PathUtils::MakeFull("/root/", "file.txt"), "/root/file.txt");
    EXPECT_EQ(PathUtils::MakeFull("/root", "/other//file.txt"), "/other/file.txt");

    EXPECT_EQ(PathUtils::Combine(std::vector<std::string>{}), "");
    // Empty chunks leave no double slash, and a chunk that starts with a slash discards what came
    // before it, hence "/restart/x" below.
    EXPECT_EQ(PathUtils::Combine({"a", "", "b\\c", "d.txt"}), "a/b/c/d.txt");
    EXPECT_EQ(PathUtils::Combine({"a", "/restart", "x"}), "/restart/x");
    EXPECT_EQ(PathUtils::Combine({"a/", "b"}), "a/b");
    EXPECT_EQ(PathUtils::Combine(std::vector<std::string>{"", ""}), "");
    EXPECT_EQ(PathUtils::Combine(std::vector<std::string>{"/x", "y"}), "/x/y");
}

TEST(PathUtilsTest, ReplaceExtensionChangesOnlyTheLastComponent)
{
    // The text after the last dot goes, so "archive.tar.gz" keeps ".tar". Leading dots of the new
    // extension are dropped, a blank one removes the old, and the dot in "dir.v2" is left alone
    // under either slash.
    const std::vector<PairCase> cases = {
        {"level.json", "txt", "level.txt"},     {"level.json", "..txt", "level.txt"},
        {"archive.tar.gz", "zip", "archive.tar.zip"}, {"level.json", "", "level"},
        {"level.json", "  ", "level"},          {"noext", "png", "noext.png"},
        {"dir.v2/file", "png", "dir.v2/file.png"}, {"dir.v2\\file.old", "new", "dir.v2\\file.new"},
    };
    for (const PairCase& c : cases) {
        EXPECT_EQ(PathUtils::ReplaceExtension(c.first, c.second), c.expected) << c.first << " + " << c.second;
    }
}

TEST(PathUtilsTest, ExistingDirectoryNameWalksUpToWhatExists)
{
    TestCommon::TempDir temp;
    std::filesystem::create_directories(temp / "saves/slot1");
    std::string slot = (temp / "saves/slot1").string();
    EXPECT_EQ(PathUtils::GetExistingDirectoryName(slot), slot);
    EXPECT_EQ(PathUtils::GetExistingDirectoryName(slot + "/missing/deeper/file.txt"), slot);
    // Neither "x" nor "gone" exists, so the walk climbs two levels. A relative path with no
    // existing part ends as an empty string.
    EXPECT_EQ(PathUtils::GetExistingDirectoryName((temp / "gone/x").string()), temp.Path().string());
    EXPECT_EQ(PathUtils::GetExistingDirectoryName(""), "");
    EXPECT_EQ(PathUtils::GetExistingDirectoryName("no-such-relative-dir/x"), "");
}
