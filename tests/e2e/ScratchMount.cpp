/*
 * Makes a folder run out of space or refuse writes, then puts it back. Both factories hand the
 * caller an owning object that remembers whether a mount or permission bits did the work, and
 * Release undoes that one change, early on request or else from the destructor. A factory that
 * fails returns null and leaves the cause in `why`. FillUp stands apart from the class: it uses up
 * whatever space is left where its file lies.
 */
#include "ScratchMount.hpp"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace E2E {

namespace fs = std::filesystem;

std::unique_ptr<ScratchMount> ScratchMount::SmallTmpfs(const fs::path& folder, std::size_t bytes, std::string& why)
{
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        why = "a tmpfs cannot be mounted here (" + std::string(std::strerror(errno)) +
              "); it takes root or CAP_SYS_ADMIN";
        return nullptr;
    }
    return std::unique_ptr<ScratchMount>(new ScratchMount(folder, true));
}

std::unique_ptr<ScratchMount> ScratchMount::ReadOnly(const fs::path& folder, std::string& why)
{
    if (::geteuid() != 0) {
        std::error_code error;
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec,
                        error);
        if (error) {
            why = "the permissions of " + folder.string() + " cannot be changed: " + error.message();
            return nullptr;
        }
        return std::unique_ptr<ScratchMount>(new ScratchMount(folder, false));
    }
    if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        why = "a bind mount cannot be made here (" + std::string(std::strerror(errno)) + ")";
        return nullptr;
    }
    // Owned before the remount is tried, so that if it fails, leaving by the early return destroys
    // the object and detaches the bind mount already made.
    auto made = std::unique_ptr<ScratchMount>(new ScratchMount(folder, true));
    // Linux does not apply MS_RDONLY while creating a bind mount, so it takes this second call, a
    // remount, to make it read-only.
    if (::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        why = "a bind mount cannot be made read-only here (" + std::string(std::strerror(errno)) + ")";
        return nullptr;
    }
    return made;
}

ScratchMount::~ScratchMount() { Release(); }

void ScratchMount::Release()
{
    if (_released) {
        return;
    }
    // Set before the undoing, so the destructor does nothing after an explicit Release and cannot
    // detach something mounted on the folder since.
    _released = true;
    if (_mounted) {
        // Lazily, so that a game still running in it cannot keep the test's temporary folder from going.
        ::umount2(_folder.c_str(), MNT_DETACH);
    } else {
        // The error_code overload reports instead of throwing, which matters because the
        // destructor comes through here.
        std::error_code ignored;
        fs::permissions(_folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec,
                        ignored);
    }
}

std::size_t FillUp(const fs::path& file)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        throw std::runtime_error("cannot create " + file.string() + ": " + std::strerror(errno));
    }
    static const char block[4096] = {};
    std::size_t total = 0;
    // Whole blocks first, then single bytes, so that even the last partial block is taken.
    for (std::size_t size : {sizeof block, std::size_t{1}}) {
        for (ssize_t n; (n = ::write(fd, block, size)) > 0;) {
            total += static_cast<std::size_t>(n);
        }
    }
    // Holds the error of the last one-byte write, saved because close may change errno.
    const int saved = errno;
    ::close(fd);
    // Only ENOSPC proves the disk is full; after another error the total would say nothing about
    // its size.
    if (saved != ENOSPC) {
        throw std::runtime_error("filling " + file.string() + " stopped on " + std::strerror(saved));
    }
    return total;
}

} // namespace E2E
