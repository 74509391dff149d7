#include "engine/runtime/WholeFile.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace Engine {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : _fd(fd) {}
    ~FileDescriptor()
    {
        if (_fd >= 0) {
            ::close(_fd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return _fd; }
    /// Closes now; false (errno set) when the close reports an error, as a delayed write error can be.
    bool Close()
    {
        int fd = _fd;
        _fd = -1;
        return ::close(fd) == 0;
    }

private:
    int _fd;
};

std::string KindOf(mode_t mode)
{
    if (S_ISDIR(mode)) {
        return "it is a folder, not a file";
    }
    if (S_ISFIFO(mode)) {
        return "it is a FIFO (named pipe), not a file";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "it is a device, not a file";
    }
    if (S_ISSOCK(mode)) {
        return "it is a socket, not a file";
    }
    return "it is not a regular file";
}

std::string TooLarge(std::size_t maxBytes) { return "it holds more than " + std::to_string(maxBytes) + " bytes"; }

bool WriteAll(int fd, std::string_view data)
{
    std::size_t written = 0;
    while (written < data.size()) {
        ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = ENOSPC;  // a device that takes nothing more would otherwise be asked for ever
            }
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

void SyncFolder(const std::filesystem::path& folder)
{
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool WriteInPlace(const std::filesystem::path& file, std::string_view bytes, std::string& error)
{
    // Opened without waiting: a FIFO nobody reads fails at once instead of holding the program.
    FileDescriptor fd(::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0) {
        error = errno == ENXIO ? "it is a FIFO (named pipe) nobody reads" : std::strerror(errno);
        return false;
    }
    int flags = ::fcntl(fd.Get(), F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK);
    }
    bool ok = WriteAll(fd.Get(), bytes);
    int saved = errno;
    if (!fd.Close() && ok) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        error = std::strerror(saved);
    }
    return ok;
}

} // namespace

WholeFileRead ReadWholeFile(const std::filesystem::path& file, std::size_t maxBytes)
{
    WholeFileRead result;
    auto refuse = [&](std::string why) {
        result.outcome = WholeFileRead::Outcome::Refused;
        result.error = std::move(why);
        result.bytes.clear();
        return result;
    };
    struct stat info {};
    // A look before opening keeps devices closed: opening some of them has effects of its own.
    if (::stat(file.c_str(), &info) != 0) {
        return errno == ENOENT ? result : refuse(std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        return refuse(KindOf(info.st_mode));
    }
    // Without waiting, since what is at the path may have been replaced since the look.
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.Get() < 0) {
        return errno == ENOENT ? result : refuse(std::strerror(errno));
    }
    if (::fstat(fd.Get(), &info) != 0) {
        return refuse(std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        return refuse(KindOf(info.st_mode));
    }
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        return refuse(TooLarge(maxBytes));
    }
    // The size is a hint only: the file may grow while it is read, so the limit is checked on what arrives.
    char chunk[65536];
    for (;;) {
        ssize_t n = ::read(fd.Get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return refuse(std::strerror(errno));
        }
        if (n == 0) {
            break;
        }
        if (result.bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
            return refuse(TooLarge(maxBytes));
        }
        result.bytes.append(chunk, static_cast<std::size_t>(n));
    }
    result.outcome = WholeFileRead::Outcome::Read;
    return result;
}

bool WriteWholeFile(const std::filesystem::path& file, std::string_view bytes, std::string& error)
{
    struct stat info {};
    if (::stat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        if (S_ISDIR(info.st_mode)) {
            error = KindOf(info.st_mode);
            return false;
        }
        return WriteInPlace(file, bytes, error);
    }
    std::filesystem::path target = file;
    std::error_code ignored;
    if (std::filesystem::is_symlink(file, ignored)) {
        // A dangling link cannot be resolved; the rename then replaces the link itself.
        if (std::filesystem::path resolved = std::filesystem::canonical(file, ignored); !ignored) {
            target = resolved;
        }
    }
    // Named after the process, so that two processes saving the same file never share a temporary one.
    std::filesystem::path temporary = target;
    temporary += ".tmp" + std::to_string(::getpid());
    ::unlink(temporary.c_str());
    FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.Get() < 0) {
        std::filesystem::path folder = target.parent_path();
        error = "cannot create a file in " + (folder.empty() ? std::string(".") : folder.string()) + ": " +
                std::strerror(errno);
        return false;
    }
    bool ok = WriteAll(fd.Get(), bytes) && ::fsync(fd.Get()) == 0;
    int saved = errno;
    if (!fd.Close() && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        error = std::strerror(saved);
        return false;
    }
    SyncFolder(target.parent_path());
    return true;
}

} // namespace Engine
