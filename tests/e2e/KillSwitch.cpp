/*
 * Lets a file event or a clock decide when the game gets SIGKILL. RunAndKill watches two folders,
 * starts the game, then waits in one loop on the process's end, the folders' events and a
 * deadline. Matches picks out the events that count towards the moment; the last one needed sets
 * the kill time, after which events are no longer read. The wait status then tells whether the
 * kill or the game's own end came first.
 */
#include "KillSwitch.hpp"

#include "GameProcess.hpp"

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <optional>
#include <stdexcept>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace E2E {

namespace {

using Clock = std::chrono::steady_clock;

// Closes its descriptor when the scope ends, also on a throw. A negative one is held, so that the
// caller can test it, but not closed.
class Descriptor {
public:
    explicit Descriptor(int fd) : _fd(fd) {}
    ~Descriptor()
    {
        if (_fd >= 0) {
            ::close(_fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return _fd; }

private:
    int _fd;
};

// The watch must be compared as well as the name: "prefs.json" also ends in ".json", and must not
// pass for a dump.
bool Matches(const KillMoment& moment, int watch, int dataWatch, int dumpWatch, const inotify_event& event)
{
    const std::string name = event.len > 0 ? event.name : "";
    switch (moment.kind) {
    case KillMoment::Kind::SaveBegun:
        return watch == dataWatch && (event.mask & IN_CREATE) != 0 && name.starts_with("prefs.json.tmp");
    case KillMoment::Kind::SaveDone:
        return watch == dataWatch && (event.mask & IN_MOVED_TO) != 0 && name == "prefs.json";
    case KillMoment::Kind::DumpDone:
        return watch == dumpWatch && (event.mask & IN_MOVED_TO) != 0 && name.ends_with(".json");
    case KillMoment::Kind::AfterStart:
        return false;
    }
    return false;
}

} // namespace

std::string KillMoment::Describe() const
{
    const std::string after = std::to_string(delay.count()) + " us after ";
    switch (kind) {
    case Kind::AfterStart:
        return after + "the start";
    case Kind::SaveBegun:
        return after + "save " + std::to_string(count) + " began";
    case Kind::SaveDone:
        return after + "save " + std::to_string(count) + " was done";
    case Kind::DumpDone:
        return after + "dump " + std::to_string(count) + " was written";
    }
    return "?";
}

KillOutcome RunAndKill(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
                       const std::filesystem::path& outputFile, const std::filesystem::path& dataDir,
                       const std::filesystem::path& dumpFolder, const KillMoment& moment, std::chrono::seconds limit)
{
    Descriptor events(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (events.Get() < 0) {
        throw std::runtime_error("inotify is not available");
    }
    // Watched before the start, so that not even the first save can slip by.
    const int dataWatch = ::inotify_add_watch(events.Get(), dataDir.c_str(), IN_CREATE | IN_MOVED_TO);
    // The two folders must differ: inotify keeps one watch per directory, and this call would
    // replace the first mask and lose IN_CREATE.
    const int dumpWatch = ::inotify_add_watch(events.Get(), dumpFolder.c_str(), IN_MOVED_TO);
    if (dataWatch < 0 || dumpWatch < 0) {
        throw std::runtime_error("the data dir or the dump folder cannot be watched");
    }

    const Clock::time_point started = Clock::now();
    const pid_t pid = Start(argv, environment, outputFile);
    if (pid == 0) {
        throw std::runtime_error("the game cannot be started");
    }
    // A pidfd turns readable when the process ends, so one ppoll can wait for that and for file
    // events.
    Descriptor ended(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (ended.Get() < 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        throw std::runtime_error("pidfd_open is not available");
    }

    KillOutcome outcome;
    const Clock::time_point giveUp = started + limit;
    std::optional<Clock::time_point> fire;
    if (moment.kind == KillMoment::Kind::AfterStart) {
        fire = started + moment.delay;
    }
    int seen = 0;
    for (;;) {
        // Clamped at zero below, since ppoll rejects a negative timeout.
        const Clock::time_point until = fire ? std::min(*fire, giveUp) : giveUp;
        const auto left = std::max(Clock::duration::zero(), until - Clock::now());
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        const timespec timeout{static_cast<time_t>(seconds.count()),
                               static_cast<long>(std::chrono::nanoseconds(left - seconds).count())};
        std::array<pollfd, 2> waits = {{{ended.Get(), POLLIN, 0}, {events.Get(), POLLIN, 0}}};
        // Once the kill time is set, only the process is polled: unread events would make ppoll
        // return at once, again and again.
        const int ready = ::ppoll(waits.data(), fire ? 1 : waits.size(), &timeout, nullptr);
        if (ready < 0 && errno != EINTR) {
            throw std::runtime_error("ppoll failed");
        }
        if ((waits[0].revents & POLLIN) != 0) {
            break;  // ended on its own
        }
        if (!fire && (waits[1].revents & POLLIN) != 0) {
            alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
            for (ssize_t n; !fire && (n = ::read(events.Get(), buffer, sizeof buffer)) > 0;) {
                for (char* at = buffer; at < buffer + n;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(at);
                    at += sizeof(inotify_event) + event->len;
                    // `seen` grows only on a match: with count 2, the first leaves it at 1 and the
                    // second sets the kill time, measured from when the event is read.
                    if (Matches(moment, event->wd, dataWatch, dumpWatch, *event) && ++seen == moment.count) {
                        fire = Clock::now() + moment.delay;
                        break;
                    }
                }
            }
        }
        // Read after the events, so a delay of 0 kills in this same pass.
        const Clock::time_point now = Clock::now();
        if (fire && now >= *fire) {
            ::kill(pid, SIGKILL);
            break;
        }
        if (now >= giveUp) {
            ::kill(pid, SIGKILL);
            outcome.timedOut = true;
            break;
        }
    }
    ::waitpid(pid, &outcome.status, 0);
    // The game may exit just before the signal lands; its status then shows a normal exit, and the
    // run does not count as killed.
    outcome.killed = !outcome.timedOut && WIFSIGNALED(outcome.status) && WTERMSIG(outcome.status) == SIGKILL;
    return outcome;
}

} // namespace E2E
