#include "engine/runtime/WholeFile.hpp"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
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

/// The file a write of `file` replaces: the target of a link (a dangling one cannot be resolved, and the rename
/// then replaces the link itself).
std::filesystem::path WriteTarget(const std::filesystem::path& file)
{
    std::error_code ignored;
    if (std::filesystem::is_symlink(file, ignored)) {
        if (std::filesystem::path resolved = std::filesystem::canonical(file, ignored); !ignored) {
            return resolved;
        }
    }
    return file;
}

/// Named after the process, so that two processes saving the same file never share a temporary one.
constexpr std::string_view kTemporaryMark = ".tmp";

std::filesystem::path TemporaryOf(const std::filesystem::path& target, pid_t pid)
{
    std::filesystem::path temporary = target;
    temporary += std::string(kTemporaryMark) + std::to_string(pid);
    return temporary;
}

/// Creates the temporary file of a write, locked: the lock is the mark of a write in progress that
/// RemoveStaleTemporaries honours. A load in another process may take the file in the moment before the lock for
/// one a killed write left, and remove it; the file is then made again. Where there are no locks the file goes
/// without the mark. -1 (errno set) when it cannot be created.
int CreateLockedTemporary(const std::filesystem::path& temporary)
{
    constexpr int kAttempts = 5;
    for (int attempt = 1;; ++attempt) {
        ::unlink(temporary.c_str());
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            return -1;
        }
        struct stat info {};
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if ((locked && ::fstat(fd, &info) == 0 && info.st_nlink > 0) ||
            (!locked && errno != EWOULDBLOCK && errno != EINTR) || attempt == kAttempts) {
            return fd;
        }
        ::close(fd);
    }
}

/// How long an unlocked temporary of a live process number is taken to be still in the making.
constexpr std::chrono::seconds kFreshTemporary{10};

/// Whether the file was last written longer than `age` ago (by the wall clock, which file times follow).
bool WrittenBefore(const struct stat& info, std::chrono::seconds age)
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec - info.st_mtim.tv_sec > age.count();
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
    const std::filesystem::path target = WriteTarget(file);
    const std::filesystem::path temporary = TemporaryOf(target, ::getpid());
    FileDescriptor fd(CreateLockedTemporary(temporary));
    if (fd.Get() < 0) {
        std::filesystem::path folder = target.parent_path();
        error = "cannot create a file in " + (folder.empty() ? std::string(".") : folder.string()) + ": " +
                std::strerror(errno);
        return false;
    }
    // A second descriptor holds the lock past the checked close, until the rename is done.
    const FileDescriptor lockHeld(::dup(fd.Get()));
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

void RemoveStaleTemporaries(const std::filesystem::path& file)
{
    const std::filesystem::path target = WriteTarget(file);
    if (target.filename().empty()) {
        return;
    }
    const std::string prefix = target.filename().string() + std::string(kTemporaryMark);
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(prefix)) {
            continue;
        }
        const char* digits = name.data() + prefix.size();
        const char* last = name.data() + name.size();
        pid_t pid = 0;
        auto [stop, failure] = std::from_chars(digits, last, pid);
        if (failure != std::errc() || stop != last || digits == last || pid <= 0) {
            continue;  // not a name WriteWholeFile gives
        }
        if (::kill(pid, 0) != 0 && errno == ESRCH) {
            ::unlink(it->path().c_str());
            continue;
        }
        // A live process of that number may be another one that got the number of the writer who died (they
        // are reused soon on a busy machine); only one that holds the file's lock is writing it. A file just
        // made is left alone even unlocked: its writer may not have taken the lock yet, and should it lose
        // the file it makes the next one under the same name, which an unlink by name here would take too.
        FileDescriptor held(::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat locked {};
        struct stat named {};
        if (held.Get() >= 0 && ::flock(held.Get(), LOCK_EX | LOCK_NB) == 0 && ::fstat(held.Get(), &locked) == 0 &&
            WrittenBefore(locked, kFreshTemporary) && ::lstat(it->path().c_str(), &named) == 0 &&
            named.st_ino == locked.st_ino && named.st_dev == locked.st_dev) {
            ::unlink(it->path().c_str());
        }
    }
}

} // namespace Engine
