#pragma once

#include <filesystem>
#include <vector>

struct AssetPlaces {
    std::filesystem::path executable;  ///< the running program
    const char* overrideDir = nullptr;  ///< FENCELINE_ASSETS_DIR; null or empty: not set
    std::filesystem::path buildAssets;  ///< the source tree's assets/, for a game run from its build tree
    std::filesystem::path buildGenerated;  ///< the build's generated assets (build information, sounds)
};

/// The folders the game reads assets from, first match wins. An installed game (a share/fenceline folder
/// beside the program's bin/ folder, as `cmake --install` lays it out) reads the shipped and the generated
/// assets from there, so it needs no build tree; otherwise the build tree's folders. FENCELINE_ASSETS_DIR
/// comes first when set, in place of the shipped assets of the build tree.
std::vector<std::filesystem::path> AssetRoots(const AssetPlaces& places);

/// The installed asset folder for a program at `executable`: <prefix>/share/fenceline for
/// <prefix>/bin/fenceline.
std::filesystem::path InstalledAssetDir(const std::filesystem::path& executable);

/// The running program's own file (/proc/self/exe); empty when it cannot be told.
std::filesystem::path RunningExecutable();
