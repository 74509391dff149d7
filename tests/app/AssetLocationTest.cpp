/*
 * Checks which folders the game reads its assets from, and in which order. Each table row lays out
 * a temporary install prefix, asks AssetRoots for its list and compares it under short names; a
 * separate test covers the paths derived from the program's own location.
 */
#include "app/AssetLocation.hpp"

#include "common/TempDir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct RootsCase {
    std::string name;
    bool installed;            ///< a share/fenceline folder beside bin/
    const char* overrideDir;   ///< FENCELINE_ASSETS_DIR
    std::vector<std::string> expected;  ///< "share", "assets", "generated" or the override itself
};

void PrintTo(const RootsCase& c, std::ostream* out) { *out << c.name; }

class AssetRootsOf : public testing::TestWithParam<RootsCase> {};

TEST_P(AssetRootsOf, AnInstalledGameReadsItsOwnShareFolder)
{
    const RootsCase& c = GetParam();
    TestCommon::TempDir prefix;
    fs::create_directories(prefix / "bin");
    if (c.installed) {
        fs::create_directories(prefix / "share" / "fenceline");
    }
    std::vector<fs::path> roots = AssetRoots({.executable = prefix / "bin" / "fenceline",
                                              .overrideDir = c.overrideDir,
                                              .buildAssets = "/src/assets",
                                              .buildGenerated = "/build/assets-generated"});
    // The prefix differs from run to run, so known roots are compared by short name. Any other
    // root keeps its full path, which is how "/mine" is matched and how an unexpected folder shows
    // up in the failure message.
    std::vector<std::string> named;
    for (const fs::path& root : roots) {
        if (root == prefix / "share" / "fenceline") {
            named.push_back("share");
        } else if (root == "/src/assets") {
            named.push_back("assets");
        } else if (root == "/build/assets-generated") {
            named.push_back("generated");
        } else {
            named.push_back(root.string());
        }
    }
    EXPECT_EQ(named, c.expected);
}

// In a build tree the override takes the place of "assets" and "generated" stays; in an installed
// game it goes ahead of "share", which stays as well. The row names become test names, so they may
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, AssetRootsOf,
    testing::Values(RootsCase{"build_tree", false, nullptr, {"assets", "generated"}},
                    RootsCase{"build_tree_overridden", false, "/mine", {"/mine", "generated"}},
                    RootsCase{"empty_override_is_unset", false, "", {"assets", "generated"}},
                    RootsCase{"installed", true, nullptr, {"share"}},
                    RootsCase{"installed_overridden", true, "/mine", {"/mine", "share"}}),
    [](const testing::TestParamInfo<RootsCase>& param) { return param.param.name; });

TEST(AssetRoots, TheInstalledFolderIsBesideTheProgramsBinFolder)
{
    EXPECT_EQ(InstalledAssetDir("/opt/game/bin/fenceline"), fs::path("/opt/game/share/fenceline"));
    EXPECT_FALSE(RunningExecutable().empty());
    EXPECT_TRUE(fs::exists(RunningExecutable()));
}

} // namespace
