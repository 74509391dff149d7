#pragma once

#include "common/ChildProcess.hpp"
#include "engine/render/FrameImage.hpp"

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace TestDisplay {

struct WindowGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct XvfbSettings {
    int width = 1280;
    int height = 1024;
    std::filesystem::path logDir;  ///< where the server's and the programs' output goes; empty: a temp dir
    /// Run a window manager (openbox) as a desktop has one: fullscreen requests, placement and title bars
    /// are its work, and SDL asks it for them.
    bool windowManager = true;
};

/// An X server of the test's own (Xvfb, on a display number it picks free itself) with a window manager,
/// the programs run on it, and the real pointer and keyboard through xdotool. Everything it started is stopped by process id when
/// it dies, the programs before the server, also when the test failed half way.
class XvfbDisplay {
public:
    /// Raises std::runtime_error, saying what is missing, when Xvfb, xdotool, xwd or openbox are not
    /// installed or the server does not come up.
    explicit XvfbDisplay(XvfbSettings settings = {});
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    /// ":N"
    const std::string& Name() const { return _name; }
    int Width() const { return _settings.width; }
    int Height() const { return _settings.height; }
    /// The environment of a program shown on this display only: DISPLAY set, WAYLAND_DISPLAY and
    /// SDL_VIDEODRIVER removed (and, in a sanitized test run, no leak check of the system GL driver).
    std::map<std::string, std::optional<std::string>> Environment() const;

    /// Starts a program on the display; its output goes to `name`.log in the log folder. The display owns it.
    TestCommon::ChildProcess& Start(const std::string& name, const std::vector<std::string>& argv,
                                    std::map<std::string, std::optional<std::string>> environment = {});
    const std::filesystem::path& LogDir() const { return _logDir; }

    /// Runs an X tool (xdotool, xwininfo, xwd) on the display to its end.
    TestCommon::ProgramResult Tool(const std::vector<std::string>& argv) const;

    /// The first visible window of the process, waited for; nullopt after the timeout.
    std::optional<std::string> WaitForWindow(int pid, std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
    /// Where the window is on the screen and how large (xwininfo); nullopt when X does not know it.
    std::optional<WindowGeometry> Geometry(const std::string& window) const;
    /// The window and its window manager's frame (title bar, borders) together; nullopt when X does not know
    /// the window.
    std::optional<WindowGeometry> FramedGeometry(const std::string& window) const;
    /// Waits until the window has that size; false after the timeout.
    bool WaitForSize(const std::string& window, int width, int height,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    // The real pointer and keyboard (XTEST through xdotool); each raises std::runtime_error when xdotool fails.
    void MovePointer(int x, int y) const;  ///< screen coordinates
    void MovePointerInWindow(const std::string& window, int x, int y) const;
    void PressButton(int button = 1) const;
    void ReleaseButton(int button = 1) const;
    void Click(int button = 1) const;
    /// Keys in xdotool's spelling: "F11", "alt+Return", "ctrl+q".
    void PressKeys(const std::string& keys) const;

    /// A picture of the window (or of the whole screen: "root") as X shows it; nullopt, with the reason in
    /// `error`, when it cannot be taken.
    std::optional<Engine::Render::FrameImage> Screenshot(const std::string& window = "root", std::string* error = nullptr) const;

private:
    void StartWindowManager();
    void Xdotool(const std::vector<std::string>& arguments) const;

    XvfbSettings _settings;
    std::filesystem::path _logDir;
    std::filesystem::path _ownLogDir;  // made by us, removed with us
    std::string _name;
    std::unique_ptr<TestCommon::ChildProcess> _server;
    std::vector<std::unique_ptr<TestCommon::ChildProcess>> _programs;
};

/// How far two pictures of one size are apart: the mean difference of a colour channel (0..255) and the
/// share of pixels with a channel more than `tolerance` apart. Pictures of different sizes differ wholly.
struct ImageDifference {
    double meanChannel = 255;
    double differingShare = 1;
};
ImageDifference CompareImages(const Engine::Render::FrameImage& a, const Engine::Render::FrameImage& b,
                              int tolerance = 32);

} // namespace TestDisplay
