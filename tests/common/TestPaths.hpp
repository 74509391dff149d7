#pragma once

#include <filesystem>

namespace TestCommon {

/// Root of the source checkout (assets/, ../shared/ and friends are found from here).
std::filesystem::path SourceDir();
/// Root of the build tree the tests were built in (generated assets, tool binaries).
std::filesystem::path BinaryDir();
/// The shipped assets directory.
std::filesystem::path AssetsDir();
/// Assets the build writes (build information, synthesised sounds).
std::filesystem::path GeneratedAssetsDir();

} // namespace TestCommon
