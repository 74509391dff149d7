/*
 * Turns two root paths fixed by build-time macros into the folders tests read from, without
 * touching the disk.
 */
#include "common/TestPaths.hpp"

namespace TestCommon {

std::filesystem::path SourceDir() { return FENCELINE_SOURCE_DIR; }
std::filesystem::path BinaryDir() { return FENCELINE_BINARY_DIR; }
std::filesystem::path AssetsDir() { return SourceDir() / "assets"; }
std::filesystem::path GeneratedAssetsDir() { return BinaryDir() / "assets-generated"; }

} // namespace TestCommon
