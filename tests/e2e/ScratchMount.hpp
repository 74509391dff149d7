#pragma once

#include <filesystem>
#include <memory>
#include <string>

// File systems that stop the game's saves as players' disks do: a small one that fills up, and one that
// cannot be written. Each is unmounted when its object dies.

namespace E2E {

class ScratchMount {
public:
    /// A tmpfs of `bytes` mounted on the folder; nullptr, and `why` says so, when mounting is not allowed here.
    static std::unique_ptr<ScratchMount> SmallTmpfs(const std::filesystem::path& folder, std::size_t bytes,
                                                    std::string& why);
    /// The folder made read-only in place: a read-only bind mount over it as root (the permission bits do not
    /// stop root), its permission bits otherwise. nullptr, and `why` says so, when neither can be done.
    static std::unique_ptr<ScratchMount> ReadOnly(const std::filesystem::path& folder, std::string& why);

    ~ScratchMount();
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    /// Ends the mount (or restores the permission bits) before the object dies.
    void Release();

private:
    ScratchMount(std::filesystem::path folder, bool mounted) : _folder(std::move(folder)), _mounted(mounted) {}

    std::filesystem::path _folder;
    bool _mounted;
    bool _released = false;
};

/// Fills the file system of the folder with a file there until no byte more fits; returns the bytes written.
std::size_t FillUp(const std::filesystem::path& file);

} // namespace E2E
