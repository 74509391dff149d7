/*
 * Runs a function in a forked copy of the test process and sends its returned string back through
 * a pipe. RunChild sets the limits, runs the body and encodes the result as an exit code;
 * RunInChild reads the pipe to its end, reaps the child and turns its status into an outcome.
 */
#include "common/ForkedChild.hpp"

#include <cerrno>
#include <csignal>
#include <exception>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestCommon {

namespace {

constexpr uid_t kNobody = 65534;

void WriteAll(int fd, const std::string& text)
{
    std::size_t written = 0;
    while (written < text.size()) {
        ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n <= 0) {
            return;
        }
        written += static_cast<std::size_t>(n);
    }
}

// Leaves through _exit on every path, so the copied test process neither unwinds into the caller's
// code nor runs its exit handlers.
[[noreturn]] void RunChild(int out, const std::function<std::string()>& body, const ChildSettings& settings)
{
    ::alarm(static_cast<unsigned>(settings.seconds));
#ifndef __SANITIZE_ADDRESS__
    if (settings.maxMemoryBytes != 0) {
        rlimit limit{settings.maxMemoryBytes, settings.maxMemoryBytes};
        ::setrlimit(RLIMIT_AS, &limit);
    }
#endif
    if (settings.asNobody && ::geteuid() == 0) {
        // The user id goes last, since without root the groups could no longer be changed.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
            WriteAll(out, "cannot drop root's privileges");
            ::_exit(3);
        }
    }
    try {
        WriteAll(out, body());
    } catch (const std::exception& error) {
        WriteAll(out, std::string("threw: ") + error.what());
        ::_exit(2);
    } catch (...) {
        ::_exit(2);
    }
    ::_exit(0);
}

} // namespace

ChildOutcome RunInChild(const std::function<std::string()>& body, ChildSettings settings)
{
    ChildOutcome outcome;
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        outcome.failure = "no pipe";
        return outcome;
    }
    pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        outcome.failure = "no fork";
        return outcome;
    }
    if (child == 0) {
        ::close(pipeEnds[0]);
        RunChild(pipeEnds[1], body, settings);
    }
    ::close(pipeEnds[1]);
    // With the parent's write end closed, read returns 0 once the child's end is closed too.
    // Reading comes before waitpid because a child with more text than the pipe holds would block
    // until someone drains it.
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
        } else if (errno != EINTR) {
            break;
        }
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        outcome.finished = true;
        outcome.output = std::move(text);
    } else if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
        outcome.failure = "did not finish within " + std::to_string(settings.seconds) + " s";
    } else if (WIFSIGNALED(status)) {
        outcome.failure = "ended by signal " + std::to_string(WTERMSIG(status));
    } else {
        // A body throwing std::runtime_error("bad") gives "exited with 2: threw: bad".
        outcome.failure = "exited with " + std::to_string(WEXITSTATUS(status)) + (text.empty() ? "" : ": " + text);
    }
    return outcome;
}

bool PermissionsApply() { return ::geteuid() != 0; }

} // namespace TestCommon
