#pragma once

#include "engine/render/FrameImage.hpp"
#include "engine/render/RenderContext.hpp"
#include "engine/render/ScreenPoint.hpp"
#include "engine/render/WindowPlacement.hpp"
#include "engine/runtime/RuntimeSystem.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;

namespace Engine {
class Runtime;
}

namespace Engine::Render {

class Fonts;
class PictureCache;
class RenderPass;
class SoftwareFrame;

/// The window (or the off-screen surface) could not be made.
class PresentationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// There is no display to open a window on: the environment names none (neither WAYLAND_DISPLAY nor
/// DISPLAY), or the one it names cannot be reached.
class NoDisplayError : public PresentationError {
public:
    using PresentationError::PresentationError;
};

struct WindowSettings {
    /// No window: SDL's dummy video driver and the software renderer draw into a surface of the same size.
    bool headless = false;
    int width = 540;   ///< window size in screen coordinates (pixels when headless)
    int height = 960;
    /// Where the window's top-left corner goes on the desktop; nullopt: centred. Whatever is asked, the
    /// window is kept whole on a display (see PlaceWindow).
    std::optional<ScreenPosition> position;
    /// A size that does not fit the display is shrunk keeping its shape (true, for a default size) or only
    /// cut where it does not fit (false, for a size the player chose).
    bool fitKeepsShape = true;
    int minWidth = 0;   ///< the smallest size the player can give the window, in screen coordinates
    int minHeight = 0;
    bool fullscreen = false;  ///< start in borderless fullscreen (the desktop's own mode)
    std::string title = "Fenceline";
    /// With a window, keep every frame readable by LastFrame() (headless frames stay readable anyway). Frames
    /// drawn in software are read from their surface when asked; SDL's renderer is copied from each frame.
    bool keepLastFrame = false;
    std::filesystem::path fontDirectory;  ///< empty: the system's DejaVu directory
    /// Draw frames in software into a surface of our own, blending pictures with the engine's own routine
    /// (several times faster than SDL's software renderer for turned pictures, and than Mesa's software GL
    /// in a window on a machine without a graphics card); a window shows that surface through its own
    /// window surface (see SoftwareFrame), so that it shows what a headless frame holds. false draws through
    /// SDL's texture paths on the renderer SDL picks for the window (headless: its software renderer), so
    /// that tests can check those too.
    bool ownSoftwareBlending = true;
    /// Draw and show a frame only when its draws differ from those on screen, so that a still scene costs
    /// next to nothing. nullopt: with a window only (a headless surface draws every frame, as benchmarks
    /// measure it).
    std::optional<bool> skipUnchangedFrames;
};

/// Screen edges the game must keep clear of, in pixels (a simulated notch or rounded corners).
struct SafeAreaInsets {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
};

/// What the platform tells the window; the SDL event pump turns window events into these, and tools may
/// send them as if the platform had.
enum class WindowNotice { FocusGained, FocusLost, Minimized, Restored, CloseRequested, Resized };

/// The presentation surface: an SDL2 window (resizable, high-DPI aware) or a headless surface, the frame's
/// drawing passes, the platform event pump and screenshots. Keeps the runtime's Device::Screen() current.
/// BeginFrame pumps the platform events; Render clears, draws the world sprites and then the added passes.
class Window : public RuntimeSystem {
public:
    /// Raises PresentationError when no window or renderer can be made.
    Window(Runtime& runtime, WindowSettings settings = {});
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void BeginFrame(Runtime& runtime) override;
    void Render(Runtime& runtime) override;
    void Shutdown(Runtime& runtime) override;

    bool Headless() const { return _settings.headless; }
    /// What shows the frames: "software" headless, "window surface" in a window with ownSoftwareBlending,
    /// else the window's SDL renderer ("opengl", ...); empty once released.
    std::string RendererName() const;
    /// The drawable size in pixels (the window size times the display's pixel density).
    int Width() const;
    int Height() const;

    bool Fullscreen() const;
    /// Borderless fullscreen on the window's display, or back to the window as it was. false when there is
    /// no window to do it with (headless) or the platform refused.
    bool SetFullscreen(bool fullscreen);
    /// Where the window is and how large, in screen coordinates, as last seen neither fullscreen nor
    /// maximised: the corner of its frame (where a window manager draws one; as WindowSettings::position
    /// takes it) and the size of its drawable area. nullopt when headless.
    std::optional<ScreenRect> NormalPlacement() const;
    /// The refresh rate of the window's display in hertz; 0 when unknown (headless, or not reported).
    int RefreshRate() const;

    void SetSafeAreaInsets(SafeAreaInsets insets);
    SafeAreaInsets SafeArea() const { return _insets; }

    void Notify(WindowNotice notice);
    void AddPass(std::shared_ptr<RenderPass> pass);

    PictureCache& Pictures() { return *_pictures; }
    const RenderStats& Stats() const { return _stats; }

    /// The pointer samples received from the platform since the last call.
    std::vector<PointerSample> TakePointerSamples();
    /// The keys pressed since the last call, named as KeyName does; held-key repeats are not counted.
    std::vector<std::string> TakeKeyPresses();

    /// The pixels of the last frame drawn; nullopt before the first frame, and with a window unless
    /// keepLastFrame is set.
    std::optional<FrameImage> LastFrame() const;
    /// Writes the last frame as PNG; false (with a console error saying why) when that is not possible.
    bool SaveScreenshot(const std::filesystem::path& path) const;

private:
    void CreateWindow();
    void PumpEvents();
    void UpdateScreen();
    void FollowOutputSize(int width, int height);
    void RememberPlacement();
    void FitFrame();
    void AddSample(PointerSample::Kind kind, int pointerId, float windowX, float windowY, float scroll = 0);
    void AddFingerSample(PointerSample::Kind kind, long long fingerId, float x, float y);
    std::optional<FrameImage> ReadPixels() const;
    void Release();

    Runtime& _runtime;
    WindowSettings _settings;
    SafeAreaInsets _insets;
    bool _videoStarted = false;
    SDL_Window* _window = nullptr;
    SDL_Renderer* _windowRenderer = nullptr;  // the window's own, without ownSoftwareBlending only
    std::unique_ptr<SoftwareFrame> _softwareFrame;  // headless always; in a window with ownSoftwareBlending
    SDL_Renderer* _renderer = nullptr;  // what draws the frames: the software frame's, or the window's
    bool _presentFailed = false;  // said once
    int _refusedWidth = 0;  // a frame size that could not be made, said once
    int _refusedHeight = 0;
    std::shared_ptr<PictureCache> _pictures;  // shared: the resources hold it weakly as their picture decoder
    std::unique_ptr<Fonts> _fonts;
    RenderStats _stats;
    std::unique_ptr<RenderContext> _context;
    std::vector<std::shared_ptr<RenderPass>> _passes;
    std::vector<PointerSample> _samples;
    std::map<long long, int> _fingers;
    std::vector<std::string> _keys;
    std::optional<FrameImage> _captured;
    bool _hasFrame = false;
    bool _skipUnchanged = false;
    bool _redraw = true;  // what is on screen may be gone or stale: draw the next frame whatever it holds
    Color _shownBackground;
    int _shownWidth = 0;
    int _shownHeight = 0;
    std::optional<ScreenRect> _normal;
    struct FrameExtents {
        int top = 0;
        int left = 0;
        int bottom = 0;
        int right = 0;
    };
    FrameExtents _frame;
    int _frameChecks = 0;
};

/// The name of a key press: SDL's key name ("Escape", "R", "Return", "F11", "Left Shift") after the held
/// modifiers as "Ctrl+", "Alt+", "Shift+" in that order ("Ctrl+Q", "Alt+Return"). A modifier key pressed on
/// its own carries no prefix. `keycode` and `modifiers` are SDL_Keycode and SDL_Keymod values.
std::string KeyName(int keycode, int modifiers);
/// The press name in KeyName's spelling for a name written by hand, any case and modifier order
/// ("ctrl+shift+r" gives "Ctrl+Shift+R"); nullopt when SDL knows no such key. Works before the video
/// system starts.
std::optional<std::string> CanonicalKeyName(std::string_view text);

/// A picture's native size in pixels, through the window's cache when there is one; nullopt when missing.
std::optional<Vector2> PictureNativeSize(Runtime& runtime, const std::string& name);

} // namespace Engine::Render
