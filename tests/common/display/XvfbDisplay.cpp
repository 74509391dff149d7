#include "common/display/XvfbDisplay.hpp"

#include "common/display/XwdImage.hpp"

#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestDisplay {

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

void Require(const std::string& program, const std::string& package)
{
    if (!TestCommon::HasProgram(program)) {
        throw std::runtime_error(program + " is not installed (Debian package " + package + "; scripts/setup installs it)");
    }
}

std::string Trim(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

/// A process that writes the display number to a pipe of ours (Xvfb -displayfd): spawned here, not through
/// ChildProcess, because the pipe must reach it as descriptor 3.
pid_t SpawnXvfb(const XvfbSettings& settings, const fs::path& log, int& readEnd)
{
    int fds[2];
    if (pipe(fds) != 0) {
        throw std::runtime_error("no pipe for Xvfb");
    }
    std::string screen = std::to_string(settings.width) + "x" + std::to_string(settings.height) + "x24";
    std::vector<std::string> argv = {"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp",
                                     "-noreset", "-nolock"};
    std::vector<char*> args;
    for (std::string& arg : argv) {
        args.push_back(arg.data());
    }
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    extern char** environ;
    int failed = posix_spawnp(&pid, "Xvfb", &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (failed != 0) {
        close(fds[0]);
        throw std::runtime_error("Xvfb cannot be started");
    }
    readEnd = fds[0];
    return pid;
}

} // namespace

XvfbDisplay::XvfbDisplay(XvfbSettings settings) : _settings(std::move(settings))
{
    Require("Xvfb", "xvfb");
    Require("xdotool", "xdotool");
    Require("xwd", "x11-apps");
    Require("xwininfo", "x11-utils");
    _logDir = _settings.logDir;
    if (_logDir.empty()) {
        char pattern[] = "/tmp/fenceline-xvfb-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            throw std::runtime_error("no temporary folder for the display's logs");
        }
        _logDir = _ownLogDir = pattern;
    }
    int readEnd = -1;
    pid_t pid = SpawnXvfb(_settings, _logDir / "Xvfb.log", readEnd);
    // Watched like any other child from here on, so that a server that never answers is still stopped.
    _server = std::make_unique<TestCommon::ChildProcess>(pid);
    std::string number;
    pollfd waiting{readEnd, POLLIN, 0};
    auto deadline = std::chrono::steady_clock::now() + 15s;
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        if (poll(&waiting, 1, 100) > 0) {
            char buffer[32];
            ssize_t n = read(readEnd, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            number.append(buffer, static_cast<std::size_t>(n));
        }
    }
    close(readEnd);
    number = Trim(number);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        _server.reset();
        throw std::runtime_error("Xvfb did not come up (see " + (_logDir / "Xvfb.log").string() + ")");
    }
    _name = ":" + number;
}

XvfbDisplay::~XvfbDisplay()
{
    for (auto it = _programs.rbegin(); it != _programs.rend(); ++it) {
        (*it)->Stop(3s);
    }
    _programs.clear();
    _server.reset();
    if (!_ownLogDir.empty()) {
        std::error_code ignored;
        fs::remove_all(_ownLogDir, ignored);
    }
}

std::map<std::string, std::optional<std::string>> XvfbDisplay::Environment() const
{
    return {{"DISPLAY", _name}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", std::nullopt}};
}

TestCommon::ChildProcess& XvfbDisplay::Start(const std::string& name, const std::vector<std::string>& argv,
                                             std::map<std::string, std::optional<std::string>> environment)
{
    for (const auto& [key, value] : Environment()) {
        environment.try_emplace(key, value);
    }
    _programs.push_back(std::make_unique<TestCommon::ChildProcess>(
        TestCommon::ChildOptions{.argv = argv, .environment = environment, .output = _logDir / (name + ".log")}));
    return *_programs.back();
}

TestCommon::ProgramResult XvfbDisplay::Tool(const std::vector<std::string>& argv) const
{
    return TestCommon::RunProgram({.argv = argv, .environment = Environment()}, 30s);
}

std::optional<std::string> XvfbDisplay::WaitForWindow(int pid, std::chrono::milliseconds timeout) const
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        TestCommon::ProgramResult found = Tool({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)});
        std::istringstream lines(found.output);
        std::string first;
        if (found.exitCode == 0 && std::getline(lines, first) && !Trim(first).empty()) {
            return Trim(first);
        }
        std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
}

std::optional<WindowGeometry> XvfbDisplay::Geometry(const std::string& window) const
{
    TestCommon::ProgramResult info = Tool({"xwininfo", "-id", window});
    if (info.exitCode != 0) {
        return std::nullopt;
    }
    WindowGeometry geometry;
    int found = 0;
    std::istringstream lines(info.output);
    for (std::string line; std::getline(lines, line);) {
        auto read = [&](const char* label, int& into) {
            if (std::size_t at = line.find(label); at != std::string::npos) {
                into = std::atoi(line.c_str() + at + std::string(label).size());
                ++found;
            }
        };
        read("Absolute upper-left X:", geometry.x);
        read("Absolute upper-left Y:", geometry.y);
        read("Width:", geometry.width);
        read("Height:", geometry.height);
    }
    if (found < 4) {
        return std::nullopt;
    }
    return geometry;
}

bool XvfbDisplay::WaitForSize(const std::string& window, int width, int height, std::chrono::milliseconds timeout) const
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        if (auto geometry = Geometry(window); geometry && geometry->width == width && geometry->height == height) {
            return true;
        }
        std::this_thread::sleep_for(100ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

void XvfbDisplay::Xdotool(const std::vector<std::string>& arguments) const
{
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    TestCommon::ProgramResult result = Tool(argv);
    if (result.exitCode != 0) {
        std::string command;
        for (const std::string& part : argv) {
            command += part + " ";
        }
        throw std::runtime_error(command + "failed: " + result.output);
    }
}

void XvfbDisplay::MovePointer(int x, int y) const { Xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y)}); }

void XvfbDisplay::MovePointerInWindow(const std::string& window, int x, int y) const
{
    Xdotool({"mousemove", "--sync", "--window", window, std::to_string(x), std::to_string(y)});
}

void XvfbDisplay::PressButton(int button) const { Xdotool({"mousedown", std::to_string(button)}); }
void XvfbDisplay::ReleaseButton(int button) const { Xdotool({"mouseup", std::to_string(button)}); }
void XvfbDisplay::Click(int button) const { Xdotool({"click", std::to_string(button)}); }
void XvfbDisplay::PressKeys(const std::string& keys) const { Xdotool({"key", "--clearmodifiers", keys}); }

std::optional<Engine::Render::FrameImage> XvfbDisplay::Screenshot(const std::string& window, std::string* error) const
{
    static int shots = 0;
    fs::path file = _logDir / ("shot" + std::to_string(++shots) + ".xwd");
    std::vector<std::string> argv = {"xwd", "-silent", "-out", file.string()};
    if (window == "root") {
        argv.push_back("-root");
    } else {
        argv.insert(argv.end(), {"-id", window});
    }
    TestCommon::ProgramResult taken = Tool(argv);
    if (taken.exitCode != 0) {
        if (error != nullptr) {
            *error = "xwd failed: " + taken.output;
        }
        return std::nullopt;
    }
    auto image = ReadXwd(file, error);
    std::error_code ignored;
    fs::remove(file, ignored);
    return image;
}

ImageDifference CompareImages(const Engine::Render::FrameImage& a, const Engine::Render::FrameImage& b, int tolerance)
{
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.Empty()) {
        return {};
    }
    double sum = 0;
    std::size_t differing = 0;
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            Engine::Render::Rgba8 p = a.At(x, y);
            Engine::Render::Rgba8 q = b.At(x, y);
            int dr = std::abs(p.r - q.r);
            int dg = std::abs(p.g - q.g);
            int db = std::abs(p.b - q.b);
            sum += dr + dg + db;
            differing += (dr > tolerance || dg > tolerance || db > tolerance) ? 1 : 0;
        }
    }
    double pixels = static_cast<double>(a.Width()) * a.Height();
    return {sum / (pixels * 3), static_cast<double>(differing) / pixels};
}

} // namespace TestDisplay
