/*
 * Brings up a private X server, optionally with a window manager, and drives it by running
 * command-line X tools and parsing what they print. The constructor learns the display number from
 * Xvfb through a pipe; Environment then carries that name into the programs run by Start and Tool.
 * Window queries, input and screenshots go through Tool, so they depend on the display name being
 * set first. Started programs and their logs belong to the object, and teardown stops the programs
 * before the server they are connected to.
 */
#include "common/display/XvfbDisplay.hpp"

#include "common/display/XwdImage.hpp"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestDisplay {

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Turns a missing tool into a message naming the package to install, before a launch or a query
// fails less clearly.
void Require(const std::string& program, const std::string& package)
{
    if (!TestCommon::HasProgram(program)) {
        throw std::runtime_error(program + " is not installed (Debian package " + package + "; scripts/setup installs it)");
    }
}

// Strips the end of the text only; leading blanks stay. Tool output ends in a newline that must
// not become part of a window id or display name.
std::string Trim(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

#if defined(__SANITIZE_ADDRESS__)
// The compiler defines the macro when building with AddressSanitizer, so an ordinary build never
// loads the GL driver here.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

/// Mesa's software GL driver keeps allocations until the process ends but is unloaded before the leak
/// check, which then cannot name it. Held loaded here, its frames keep their name and the suppressions
/// (tests/lsan.supp) can tell them from ours.
void KeepGlDriverLoaded()
{
    // The static initialiser runs once per process, however many displays a test creates.
    static const bool kept = [] {
        for (const char* path : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "/usr/lib/aarch64-linux-gnu/dri/swrast_dri.so",
                                 "/usr/lib/dri/swrast_dri.so"}) {
            // The handle is dropped on purpose: RTLD_NODELETE keeps the library mapped even if
            // someone else closes it later. The first path that loads ends the search, and finding
            // none is not an error.
            if (dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE) != nullptr) {
                return true;
            }
        }
        return false;
    }();
    (void)kept;
}

} // namespace

XvfbDisplay::XvfbDisplay(XvfbSettings settings) : _settings(std::move(settings))
{
    if (kSanitized) {
        KeepGlDriverLoaded();
    }
    Require("Xvfb", "xvfb");
    Require("xdotool", "xdotool");
    Require("xwd", "x11-apps");
    Require("xwininfo", "x11-utils");
    _logDir = _settings.logDir;
    // _ownLogDir is set only on this branch. The destructor deletes just that folder, so a log
    // folder given by the caller survives.
    if (_logDir.empty()) {
        char pattern[] = "/tmp/fenceline-xvfb-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            throw std::runtime_error("no temporary folder for the display's logs");
        }
        _logDir = _ownLogDir = pattern;
    }
    // Xvfb picks a free display number itself and writes it to descriptor 3 (-displayfd).
    int fds[2];
    // O_CLOEXEC keeps these two descriptors from leaking into other programs this process
    // executes.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("no pipe for Xvfb");
    }
    // For the default settings this gives "1280x1024x24". The depth of 24 gives the screen the
    // true-colour pixels that ReadXwd accepts.
    std::string screen = std::to_string(_settings.width) + "x" + std::to_string(_settings.height) + "x24";
    try {
        // -noreset keeps the server from resetting when its last client disconnects, which happens
        // between the short-lived tool runs.
        _server = std::make_unique<TestCommon::ChildProcess>(TestCommon::ChildOptions{
            .argv = {"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
            .output = _logDir / "Xvfb.log",
            .passAsDescriptor3 = fds[1]});
    } catch (...) {
        // The descriptors are plain ints that nothing else closes, so a failed launch has to
        // release both ends here.
        close(fds[0]);
        close(fds[1]);
        throw;
    }
    // Our copy of the write end must go before reading. While it is open, read could not report
    // end of file if Xvfb exits without writing a number.
    close(fds[1]);
    int readEnd = fds[0];
    std::string number;
    pollfd waiting{readEnd, POLLIN, 0};
    auto deadline = std::chrono::steady_clock::now() + 15s;
    // The number counts as complete only with its newline, since a pipe may deliver it in pieces.
    // The 100 ms poll lets the deadline be checked even when nothing arrives.
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        if (poll(&waiting, 1, 100) > 0) {
            char buffer[32];
            ssize_t n = read(readEnd, buffer, sizeof buffer);
            // Zero means the write end is closed, so Xvfb has gone; a negative value is a read
            // error. Either way more waiting is pointless.
            if (n <= 0) {
                break;
            }
            number.append(buffer, static_cast<std::size_t>(n));
        }
    }
    close(readEnd);
    number = Trim(number);
    // Covers a timeout, an early exit and unexpected text alike. Because the constructor throws,
    // the destructor body does not run, so the log named in the message stays on disk.
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        _server.reset();
        throw std::runtime_error("Xvfb did not come up (see " + (_logDir / "Xvfb.log").string() + ")");
    }
    // Output of "99\n" has been trimmed to "99" and becomes ":99", the form DISPLAY expects.
    _name = ":" + number;
    if (_settings.windowManager) {
        // Must come after _name is set, since Start and Tool hand it on. If this throws, the
        // members are still destroyed in reverse order of declaration, the programs before the
        // server.
        StartWindowManager();
    }
}

// Launches openbox like any other program on the display, then polls the root window until it
// reports a window manager.
void XvfbDisplay::StartWindowManager()
{
    Require("openbox", "openbox");
    Require("xprop", "x11-utils");
    // Its settings and caches stay in the log folder, away from the user's own.
    TestCommon::ChildProcess& manager = Start("openbox", {"openbox", "--sm-disable"},
                                              {{"XDG_CONFIG_HOME", (_logDir / "config").string()},
                                               {"XDG_CACHE_HOME", (_logDir / "cache").string()},
                                               {"XDG_DATA_HOME", (_logDir / "data").string()}});
    // Ready once it has announced itself on the root window, and a moment later: a window mapped while it
    // is still taking over the screen now and then lost its X connection.
    auto deadline = std::chrono::steady_clock::now() + 15s;
    // Checking Running() makes a crashed openbox fail at once instead of after the full 15
    // seconds.
    while (std::chrono::steady_clock::now() < deadline && manager.Running()) {
        TestCommon::ProgramResult check = Tool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"});
        // The exit code alone does not show that the property is set; "window id" appears once it
        // holds a window.
        if (check.exitCode == 0 && check.output.find("window id") != std::string::npos) {
            std::this_thread::sleep_for(500ms);
            return;
        }
        std::this_thread::sleep_for(50ms);
    }
    throw std::runtime_error("the window manager did not come up (see " + (_logDir / "openbox.log").string() + ")");
}

XvfbDisplay::~XvfbDisplay()
{
    // Stopped newest first, so the window manager, which is started first, outlives the programs
    // whose windows it manages.
    for (auto it = _programs.rbegin(); it != _programs.rend(); ++it) {
        (*it)->Stop(3s);
    }
    _programs.clear();
    _server.reset();
    // Setting FENCELINE_KEEP_DISPLAY_LOGS to any value, even an empty one, keeps the temporary log
    // folder for inspection.
    if (!_ownLogDir.empty() && std::getenv("FENCELINE_KEEP_DISPLAY_LOGS") == nullptr) {
        std::error_code ignored;
        fs::remove_all(_ownLogDir, ignored);
    }
}

std::map<std::string, std::optional<std::string>> XvfbDisplay::Environment() const
{
    // An empty optional stands for a variable to remove, not one to set to an empty string.
    std::map<std::string, std::optional<std::string>> environment = {
        {"DISPLAY", _name}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", std::nullopt}};
    // The option is appended to what is there, so "halt_on_error=1" becomes
    // "halt_on_error=1:detect_leaks=0". With the variable unset, nothing is added.
    if (const char* asan = std::getenv("ASAN_OPTIONS"); asan != nullptr) {
        // A sanitized program on the display loads the system GL driver, whose leaks the check cannot name
        // once it is unloaded (see KeepGlDriverLoaded). Our own leaks show in the headless runs of the same
        // program and in the in-process window tests.
        environment["ASAN_OPTIONS"] = std::string(asan) + ":detect_leaks=0";
    }
    return environment;
}

TestCommon::ChildProcess& XvfbDisplay::Start(const std::string& name, const std::vector<std::string>& argv,
                                             std::map<std::string, std::optional<std::string>> environment)
{
    // try_emplace leaves existing keys alone, so a value passed by the caller wins over the
    // display's default, even for DISPLAY.
    for (const auto& [key, value] : Environment()) {
        environment.try_emplace(key, value);
    }

    // Held through unique_ptr so that the returned reference stays valid when the vector grows
    // with later starts.
    _programs.push_back(std::make_unique<TestCommon::ChildProcess>(
        TestCommon::ChildOptions{.argv = argv, .environment = environment, .output = _logDir / (name + ".log")}));
    return *_programs.back();
}

TestCommon::ProgramResult XvfbDisplay::Tool(const std::vector<std::string>& argv) const
{
    return TestCommon::RunProgram({.argv = argv, .environment = Environment()}, 30s);
}

// Polls xdotool until the process has a visible window. The deadline is tested before the first
// search, so a zero timeout gives nullopt without looking.
std::optional<std::string> XvfbDisplay::WaitForWindow(int pid, std::chrono::milliseconds timeout) const
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        TestCommon::ProgramResult found = Tool({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)});
        std::istringstream lines(found.output);
        std::string first;
        // xdotool prints one window id per line; only the first is used, and a blank line counts
        // as not found yet.
        if (found.exitCode == 0 && std::getline(lines, first) && !Trim(first).empty()) {
            return Trim(first);
        }
        std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
}

// Reads the four numbers out of xwininfo's text, whose lines look like "  Width: 640".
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
            // The match is case-sensitive, so the "Border width:" line is not mistaken for
            // "Width:". atoi skips the blanks after the label.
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
    // With fewer than four values found, some fields would still hold their default 0 and pass for
    // real measurements.
    if (found < 4) {
        return std::nullopt;
    }
    return geometry;
}

std::optional<WindowGeometry> XvfbDisplay::FramedGeometry(const std::string& window) const
{
    std::optional<WindowGeometry> inner = Geometry(window);
    if (!inner) {
        return std::nullopt;
    }
    // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"; a window without a frame has none.
    TestCommon::ProgramResult extents = Tool({"xprop", "-id", window, "_NET_FRAME_EXTENTS"});
    // These stay zero when the property is absent or xprop fails, and the result then equals the
    // inner geometry.
    int left = 0, right = 0, top = 0, bottom = 0;
    if (std::size_t at = extents.output.find('='); extents.exitCode == 0 && at != std::string::npos) {
        std::sscanf(extents.output.c_str() + at + 1, " %d, %d, %d, %d", &left, &right, &top, &bottom);
    }
    // An inner window at 100,120 of 640x480 with extents 1, 1, 20, 5 gives 99,100 and 642x505.
    return WindowGeometry{inner->x - left, inner->y - top, inner->width + left + right, inner->height + top + bottom};
}

bool XvfbDisplay::WaitForSize(const std::string& window, int width, int height, std::chrono::milliseconds timeout) const
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // Unlike WaitForWindow, this looks at least once, even with a zero timeout. A window X does
    // not know yet counts as not having the size.
    do {
        if (auto geometry = Geometry(window); geometry && geometry->width == width && geometry->height == height) {
            return true;
        }
        std::this_thread::sleep_for(100ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

// The input methods all pass through here, so a failed xdotool call raises instead of leaving a
// test waiting for input that never came.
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

// --sync waits for the pointer to have moved, so a button press sent next lands at the new
// position.
void XvfbDisplay::MovePointer(int x, int y) const { Xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y)}); }

void XvfbDisplay::MovePointerInWindow(const std::string& window, int x, int y) const
{
    Xdotool({"mousemove", "--sync", "--window", window, std::to_string(x), std::to_string(y)});
}

// Press and release are separate so that a test can move the pointer in between and perform a
// drag.
void XvfbDisplay::PressButton(int button) const { Xdotool({"mousedown", std::to_string(button)}); }
void XvfbDisplay::ReleaseButton(int button) const { Xdotool({"mouseup", std::to_string(button)}); }
void XvfbDisplay::Click(int button) const { Xdotool({"click", std::to_string(button)}); }
// --clearmodifiers lifts modifier keys that are held down, so they do not mix into the requested
// combination.
void XvfbDisplay::PressKeys(const std::string& keys) const { Xdotool({"key", "--clearmodifiers", keys}); }

std::optional<Engine::Render::FrameImage> XvfbDisplay::Screenshot(const std::string& window, std::string* error) const
{
    // The counter is shared by the displays of the process, which keeps file names apart even when
    // two displays use the same log folder.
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
    // The dump is deleted whether or not it could be decoded; ReadXwd has filled in the error by
    // then.
    auto image = ReadXwd(file, error);
    std::error_code ignored;
    fs::remove(file, ignored);
    return image;
}

ImageDifference CompareImages(const Engine::Render::FrameImage& a, const Engine::Render::FrameImage& b, int tolerance)
{
    // The default values, 255 and 1, mean wholly different. Empty pictures get them too, which
    // also avoids dividing by zero pixels below.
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
            // A pixel counts once, however many of its channels exceed the tolerance; a difference
            // equal to it does not count. Alpha is ignored.
            differing += (dr > tolerance || dg > tolerance || db > tolerance) ? 1 : 0;
        }
    }
    double pixels = static_cast<double>(a.Width()) * a.Height();
    // For two pixels where one differs by 40, 0 and 20, the sum is 60: the mean is 60 / 6 = 10
    // and, at tolerance 32, the share is 0.5.
    return {sum / (pixels * 3), static_cast<double>(differing) / pixels};
}

} // namespace TestDisplay
