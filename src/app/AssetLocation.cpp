/*
 * Works out the ordered asset folders from the paths in AssetPlaces, touching the disk just to
 * test for an installed folder, while RunningExecutable asks the system for the program's path.
 */
#include "app/AssetLocation.hpp"

#include <system_error>

std::filesystem::path InstalledAssetDir(const std::filesystem::path& executable)
{
    return executable.parent_path().parent_path() / "share" / "fenceline";
}

std::vector<std::filesystem::path> AssetRoots(const AssetPlaces& places)
{
    std::vector<std::filesystem::path> roots;
    bool overridden = places.overrideDir != nullptr && *places.overrideDir != '\0';
    if (overridden) {
        roots.emplace_back(places.overrideDir);
    }
    std::error_code error;
    std::filesystem::path installed = InstalledAssetDir(places.executable);
    // An empty executable would give the relative path share/fenceline, matched against the
    // working directory, hence the first test. With the error code, a folder that cannot be
    // examined counts as not installed instead of throwing.
    if (!places.executable.empty() && std::filesystem::is_directory(installed, error)) {
        roots.push_back(installed);
        return roots;
    }
    if (!overridden) {
        roots.push_back(places.buildAssets);
    }
    roots.push_back(places.buildGenerated);
    return roots;
}

std::filesystem::path RunningExecutable()
{
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : self;
}
