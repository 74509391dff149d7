/*
 * Starts a program with fork and exec, polls it to its end and collects its output through a file.
 * The constructor prepares arguments and environment before the fork; Wait reaps the child and
 * stores its exit code, which Running, Stop and the destructor rely on to avoid signalling a
 * process id that is no longer theirs. RunProgram strings these together for a single run with a
 * time limit.
 */
#include "common/ChildProcess.hpp"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace TestCommon {

namespace {

std::atomic<int> g_runs{0};

// Puts a signal death above 128, so SIGKILL (9) becomes 137.
int ExitCodeOf(int status)
{
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

// Inherited entries named in changes are dropped first, then those with a value are appended, so a
// changed name appears at most once.
std::vector<std::string> MergedEnvironment(const std::map<std::string, std::optional<std::string>>& changes)
{
    std::vector<std::string> merged;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string text = *entry;
        if (changes.count(text.substr(0, text.find('='))) == 0) {
            merged.push_back(std::move(text));
        }
    }
    for (const auto& [name, value] : changes) {
        if (value) {
            merged.push_back(name + "=" + *value);
        }
    }
    return merged;
}

} // namespace

ChildProcess::ChildProcess(const ChildOptions& options) : _output(options.output)
{
    if (options.argv.empty()) {
        throw std::runtime_error("no program to start");
    }
    // args and env hold pointers into these strings, so neither vector may change before exec.
    // They are filled before the fork because allocating in the child could hang on a lock another
    // thread held.
    std::vector<std::string> argv = options.argv;
    std::vector<char*> args;
    for (std::string& arg : argv) {
        args.push_back(arg.data());
    }
    args.push_back(nullptr);
    std::vector<std::string> envStrings = MergedEnvironment(options.environment);
    std::vector<char*> env;
    for (std::string& entry : envStrings) {
        env.push_back(entry.data());
    }
    env.push_back(nullptr);

    const std::string target = options.output.empty() ? std::string("/dev/null") : options.output.string();
    const int passed = options.passAsDescriptor3;
    const pid_t parent = getpid();
    _pid = fork();
    if (_pid < 0) {
        throw std::runtime_error("cannot start " + argv.front() + ": " + std::strerror(errno));
    }
    if (_pid == 0) {
        // Only async-signal-safe calls from here to exec: the test process has other threads.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, no death signal would come; a changed
        // parent id reveals that.
        if (getppid() != parent) {
            _exit(127);
        }
        int out = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (out < 0 || in < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0 || dup2(in, 0) < 0) {
            _exit(127);
        }
        // dup2 onto the same number does nothing and would leave close-on-exec set, so a
        // descriptor already at 3 just has its flag cleared.
        if (passed >= 0 && (passed == 3 ? fcntl(3, F_SETFD, 0) : dup2(passed, 3)) < 0) {
            _exit(127);
        }
        execvpe(args[0], args.data(), env.data());
        // Reached only when exec fails, so a program that is not found shows up as exit code 127,
        // not as an exception.
        _exit(127);
    }
}

ChildProcess::~ChildProcess()
{
    if (_pid > 0 && !_exitCode) {
        Stop(std::chrono::seconds(3));
    }
}

bool ChildProcess::Running() { return !Wait(std::chrono::milliseconds(0)).has_value(); }

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout)
{
    // The system may reuse a reaped id, so a stored result is returned without asking again.
    if (_exitCode || _pid <= 0) {
        return _exitCode;
    }
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        pid_t done = waitpid(_pid, &status, WNOHANG);
        if (done == _pid) {
            _exitCode = ExitCodeOf(status);
            return _exitCode;
        }
        // An interrupted call falls through to the deadline check and is tried again; another
        // error ends the wait with -1.
        if (done < 0 && errno != EINTR) {
            _exitCode = -1;
            return _exitCode;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int ChildProcess::Stop(std::chrono::milliseconds grace)
{
    if (_pid <= 0) {
        return -1;
    }
    if (!Wait(std::chrono::milliseconds(0))) {
        kill(_pid, SIGTERM);
        if (!Wait(grace)) {
            kill(_pid, SIGKILL);
            Wait(std::chrono::seconds(10));
        }
    }
    return _exitCode.value_or(-1);
}

std::string ChildProcess::Output() const
{
    if (_output.empty()) {
        return {};
    }
    std::ifstream in(_output, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

ProgramResult RunProgram(const ChildOptions& options, std::chrono::milliseconds timeout)
{
    ChildOptions withOutput = options;
    std::filesystem::path temporary;
    if (withOutput.output.empty()) {
        temporary = std::filesystem::temp_directory_path() /
                    ("fenceline-run-" + std::to_string(getpid()) + "-" + std::to_string(++g_runs) + ".log");
        withOutput.output = temporary;
    }
    ProgramResult result;
    {
        // The inner scope ends the child before the temporary file is removed.
        ChildProcess child(withOutput);
        std::optional<int> code = child.Wait(timeout);
        // On a timeout the code stays -1, whatever Stop returns, and stopping first lets Output
        // include the last text written.
        result.exitCode = code ? *code : -1;
        if (!code) {
            child.Stop(std::chrono::seconds(1));
        }
        result.output = child.Output();
    }
    if (!temporary.empty()) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
    }
    return result;
}

bool HasProgram(const std::string& name)
{
    if (name.find('/') != std::string::npos) {
        return access(name.c_str(), X_OK) == 0;
    }
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (!dir.empty() && access((std::filesystem::path(dir) / name).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace TestCommon
