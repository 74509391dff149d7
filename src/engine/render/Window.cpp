/*
 * Opens the window, or an off-screen surface when headless, and runs each frame through it.
 * BeginFrame turns SDL events into notices, key names and pointer samples, then brings the screen
 * size up to date; Render lets the passes draw and shows the result. Drawing goes either to the
 * window's own renderer or to a software frame that is remade when the output size changes, and
 * _renderer points at the one in use. The _redraw flag links the two halves: events set it, and it
 * forces the next frame out even when its content is unchanged.
 */
#include "engine/render/Window.hpp"

#include "engine/render/Camera.hpp"
#include "engine/render/Fonts.hpp"
#include "engine/render/PictureCache.hpp"
#include "engine/render/RenderPass.hpp"
#include "engine/render/SoftwareFrame.hpp"
#include "engine/render/SpritePass.hpp"
#include "engine/runtime/Console.hpp"
#include "engine/runtime/Runtime.hpp"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace Engine::Render {

namespace {

// Largest side accepted for the requested screen size; it also serves as the area of a display
// whose bounds are unknown.
constexpr int kMaxSide = 16384;

// Clamps before scaling, so values outside 0..1 cannot wrap around in a byte; 0.5 gives 127.5,
// rounded to 128.
Uint8 ToByte(float value) { return static_cast<Uint8>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); }

bool IsModifierKey(SDL_Keycode key)
{
    switch (key) {
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE:
        return true;
    default:
        return false;
    }
}

// Compares without regard to case. The casts are needed because std::tolower is undefined for
// negative char values.
bool SameLetters(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

struct DisplayChoice {
    bool chosen = false;  // false: the user or the program named the video driver already
    std::string display;  // the display named by the environment, for messages
};

/// Picks the video driver from the display the environment names. Left to itself SDL tries every driver in
/// turn, prints the failures of those without a server ("XDG_RUNTIME_DIR is invalid") and ends on its
/// off-screen driver, where the game would run on with nothing to see.
DisplayChoice ChooseDisplayDriver()
{
    if (SDL_GetHint(SDL_HINT_VIDEODRIVER) != nullptr) {
        return {};
    }
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x11 = std::getenv("DISPLAY");
    // A variable that is set but empty counts as not set.
    bool hasWayland = wayland != nullptr && *wayland != '\0';
    bool hasX11 = x11 != nullptr && *x11 != '\0';
    if (!hasWayland && !hasX11) {
        throw NoDisplayError("no display to open a window on: neither WAYLAND_DISPLAY nor DISPLAY is set");
    }
    // SDL's own order: X11 first where both are there (XWayland), so the choice only drops what cannot work.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, hasX11 && hasWayland ? "x11,wayland" : hasX11 ? "x11" : "wayland");
    std::string display = hasX11 ? std::string("X display ") + x11 : std::string("Wayland display ") + wayland;
    if (hasX11 && hasWayland) {
        display += std::string(" or Wayland display ") + wayland;
    }
    return {true, display};
}

// The area of each display that is free for windows, without task bars and docks. An empty list
// means there is nothing to fit to; CreateWindow then centres the window unless a position was
// given.
std::vector<ScreenRect> UsableDisplayAreas()
{
    std::vector<ScreenRect> areas;
    // The dummy and off-screen drivers make up a display size; windows there keep the size they ask for.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::string_view(driver) == "dummy" || std::string_view(driver) == "offscreen") {
        return areas;
    }
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect r;
        if (SDL_GetDisplayUsableBounds(i, &r) == 0 && r.w > 0 && r.h > 0) {
            areas.push_back({r.x, r.y, r.w, r.h});
        }
    }
    return areas;
}

} // namespace

// Sets things up in order of dependence: driver choice, video system, window, renderer, caches,
// context, passes. It throws NoDisplayError when no display is named or the one chosen from the
// environment cannot be opened, and PresentationError for the other failures checked here.
Window::Window(Runtime& runtime, WindowSettings settings) : _runtime(runtime), _settings(std::move(settings))
{
    if (_settings.width <= 0 || _settings.height <= 0 || _settings.width > kMaxSide || _settings.height > kMaxSide) {
        throw PresentationError("the screen size " + std::to_string(_settings.width) + " x " +
                                std::to_string(_settings.height) + " is not usable");
    }
    DisplayChoice choice;
    if (_settings.headless) {
        // Headless runs must never reach for a display, whatever the environment says.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
    } else {
        choice = ChooseDisplayDriver();
    }
    // What a signal does is the program's choice: the game's frame loop stops on its own flag, and until it runs
    // a signal ends the process. SDL's handlers would turn SIGTERM into a quit event nobody reads yet.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    int started = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    if (_settings.headless || choice.chosen) {
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);  // the choice is made; a later window may choose again
    }
    if (started != 0) {
        if (choice.chosen) {
            throw NoDisplayError("the " + choice.display + " cannot be opened (" + SDL_GetError() + ")");
        }
        throw PresentationError(std::string("the video system cannot start: ") + SDL_GetError());
    }
    // From here on Release has to shut the subsystems down again; a failed start leaves nothing
    // for it to undo.
    _videoStarted = true;
    // Unless the settings say otherwise, a window skips frames that look the same as the last,
    // while a headless run draws each one.
    _skipUnchanged = _settings.skipUnchangedFrames.value_or(!_settings.headless);
    int outputWidth = _settings.width;
    int outputHeight = _settings.height;
    if (_settings.headless) {
        // Made without a window: this frame is drawn into but not shown anywhere.
        _softwareFrame = std::make_unique<SoftwareFrame>();
    } else {
        CreateWindow();
        if (_window != nullptr && _settings.ownSoftwareBlending) {
            // Left to itself SDL makes the window's surface a texture of a GL renderer, and in Xvfb or on a
            // machine without a graphics card that GL is Mesa's software one, whose threads then cost more
            // than drawing the frame. X11 shows the surface as a shared-memory image instead. Wayland has no
            // such image in SDL and keeps its default; an SDL_FRAMEBUFFER_ACCELERATION of the user's wins.
            if (const char* driver = SDL_GetCurrentVideoDriver(); driver != nullptr && std::string_view(driver) == "x11") {
                SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            }
            // The drawable's pixels; should the window not tell them yet, the next frame's size check will.
            SDL_GetWindowSizeInPixels(_window, &outputWidth, &outputHeight);
            _softwareFrame = std::make_unique<SoftwareFrame>(_window);
        } else {
            _renderer = _windowRenderer;
        }
    }
    if (_softwareFrame && _softwareFrame->Resize(outputWidth, outputHeight)) {
        _renderer = _softwareFrame->Renderer();
    }
    if (_renderer == nullptr) {
        // The message is copied first because the teardown makes further SDL calls that may
        // replace it. Release is called by hand, since a constructor that throws does not run its
        // own class's destructor.
        std::string why = SDL_GetError();
        Release();
        throw PresentationError(std::string(_settings.headless ? "the off-screen surface" : "the window") +
                                " cannot be made: " + why);
    }
    SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
    _pictures = std::make_shared<PictureCache>(runtime.GetResources());
    _fonts = std::make_unique<Fonts>(_settings.fontDirectory.empty() ? Fonts::DefaultDirectory() : _settings.fontDirectory);
    // The context gets the surface to write into when the window blends in software itself;
    // otherwise it is given null and has just the renderer.
    SDL_Surface* target = _softwareFrame && _settings.ownSoftwareBlending ? _softwareFrame->Surface() : nullptr;
    _context = std::make_unique<RenderContext>(_renderer, target, *_pictures, *_fonts, _stats);
    // The first pass in the list, so passes added later draw on top of the sprites.
    _passes.push_back(std::make_shared<SpritePass>());
    // Fills in the device's screen values before the first frame; it needs the context made above.
    UpdateScreen();
    // Pictures loaded by name are decoded into the cache that draws them, never twice.
    runtime.GetResources().SetPictureDecoder(_pictures);
}

Window::~Window() { Release(); }

// Places the window, makes it, and gives it a renderer unless software blending is on. On failure
// _window stays null and the constructor reports it.
void Window::CreateWindow()
{
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait PortraitUpsideDown");
    std::vector<ScreenRect> displays = UsableDisplayAreas();
    ScreenRect place = PlaceWindow({.position = _settings.position,
                                    .width = _settings.width,
                                    .height = _settings.height,
                                    .minWidth = _settings.minWidth,
                                    .minHeight = _settings.minHeight,
                                    .keepAspect = _settings.fitKeepsShape},
                                   displays);
    // Without a wish for a position or a known display, the computed corner means nothing and SDL
    // centres the window.
    bool placed = _settings.position.has_value() || !displays.empty();
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN;
    if (_settings.fullscreen) {
        // Made fullscreen at once, so that no window flashes first; leaving fullscreen restores `place`.
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    _window = SDL_CreateWindow(_settings.title.c_str(), placed ? place.x : SDL_WINDOWPOS_CENTERED,
                               placed ? place.y : SDL_WINDOWPOS_CENTERED, place.width, place.height, flags);
    if (_window == nullptr) {
        return;
    }
    // Kept as the placement for a window that starts fullscreen, where RememberPlacement returns
    // without reading anything; otherwise the next line replaces it with what the window really
    // got.
    _normal = place;
    RememberPlacement();
    if (!_settings.ownSoftwareBlending) {
        _windowRenderer = SDL_CreateRenderer(_window, -1, 0);
    }
    if (_settings.minWidth > 0 || _settings.minHeight > 0) {
        // A display smaller than the minimum still shows the whole window. Set after the renderer is made:
        // an OpenGL renderer makes the window anew, and with it the size hints the window manager reads.
        int index = std::max(0, SDL_GetWindowDisplayIndex(_window));
        const ScreenRect area = static_cast<std::size_t>(index) < displays.size() ? displays[static_cast<std::size_t>(index)]
                                                                             : ScreenRect{0, 0, kMaxSide, kMaxSide};
        SDL_SetWindowMinimumSize(_window, std::max(1, std::min(_settings.minWidth, area.width)),
                                 std::max(1, std::min(_settings.minHeight, area.height)));
    }
}

// Records where the window sits while it is neither fullscreen nor maximised, so that
// NormalPlacement can still tell it afterwards.
void Window::RememberPlacement()
{
    if (_window == nullptr || (SDL_GetWindowFlags(_window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED)) != 0) {
        return;
    }
    ScreenRect now;
    SDL_GetWindowPosition(_window, &now.x, &now.y);
    SDL_GetWindowSize(_window, &now.width, &now.height);
    if (now.width > 0 && now.height > 0) {
        // A window is asked for where its frame's corner goes, and SDL tells where its drawable area is.
        _normal = ScreenRect{now.x - _frame.left, now.y - _frame.top, now.width, now.height};
    }
}

// Called each frame until the borders are known or the tries run out. It then fits the outer
// rectangle, frame included, to the displays and moves the window if that changed anything.
void Window::FitFrame()
{
    // The window manager's frame (title bar, borders) is known only a few frames after the window shows;
    // once it is, the whole frame is brought onto a display. Without a window manager it never comes.
    constexpr int kFramesToWait = 30;
    if (_window == nullptr || _frameChecks >= kFramesToWait) {
        return;
    }
    ++_frameChecks;
    FrameExtents frame;
    // A failed call or borders that are all zero mean the frame is not known yet; the next frame
    // tries again.
    if (SDL_GetWindowBordersSize(_window, &frame.top, &frame.left, &frame.bottom, &frame.right) != 0 ||
        frame.top + frame.left + frame.bottom + frame.right <= 0) {
        return;
    }
    // Uses up the remaining tries, so the window is adjusted once and the user can move it freely
    // afterwards.
    _frameChecks = kFramesToWait;
    _frame = frame;
    if ((SDL_GetWindowFlags(_window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED)) != 0) {
        return;
    }
    ScreenRect client;
    SDL_GetWindowPosition(_window, &client.x, &client.y);
    SDL_GetWindowSize(_window, &client.width, &client.height);
    const int across = frame.left + frame.right;
    const int down = frame.top + frame.bottom;
    // Fitting works on outer sizes: an 800 x 600 area with 5 on three sides and 30 on top becomes
    // 810 x 635, and the minimum grows by the same 10 and 35. The frame is taken off again before
    // the size is set.
    ScreenRect outer{client.x - frame.left, client.y - frame.top, client.width + across, client.height + down};
    ScreenRect fitted = PlaceWindow({.position = ScreenPosition{outer.x, outer.y},
                                     .width = outer.width,
                                     .height = outer.height,
                                     .minWidth = _settings.minWidth + across,
                                     .minHeight = _settings.minHeight + down},
                                    UsableDisplayAreas());
    if (!(fitted == outer)) {
        SDL_SetWindowSize(_window, fitted.width - across, fitted.height - down);
        SDL_SetWindowPosition(_window, fitted.x + frame.left, fitted.y + frame.top);
    }
    RememberPlacement();
}

bool Window::Fullscreen() const
{
    return _window != nullptr && (SDL_GetWindowFlags(_window) & SDL_WINDOW_FULLSCREEN) != 0;
}

// Returns whether the window is in the wanted state afterwards, so asking for the state it already
// has succeeds without any change.
bool Window::SetFullscreen(bool fullscreen)
{
    if (_window == nullptr) {
        return false;
    }
    if (fullscreen == Fullscreen()) {
        return true;
    }
    // Must come before the switch, because the windowed bounds cannot be read once the window is
    // fullscreen.
    RememberPlacement();
    if (SDL_SetWindowFullscreen(_window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Console::LogWarning(std::string("Window: fullscreen cannot be ") + (fullscreen ? "entered" : "left") + ": " +
                            SDL_GetError());
        return false;
    }
    // The new output has not shown the last frame, so the next one must be drawn even if its
    // content is the same.
    _redraw = true;
    UpdateScreen();
    return true;
}

std::optional<ScreenRect> Window::NormalPlacement() const { return _normal; }

// Returns 0 when there is no window, when its display cannot be asked, or when SDL does not know
// the rate; callers must not divide by it unchecked.
int Window::RefreshRate() const
{
    if (_window == nullptr) {
        return 0;
    }
    SDL_DisplayMode mode;
    int index = SDL_GetWindowDisplayIndex(_window);
    if (index < 0 || SDL_GetCurrentDisplayMode(index, &mode) != 0) {
        return 0;
    }
    return std::max(0, mode.refresh_rate);
}

// Tears everything down in the reverse order of dependence: textures, then renderers, then the
// window, then the video system. Pointers are cleared on the way, so a second call, such as the
// destructor's after Shutdown, does nothing.
void Window::Release()
{
    if (_context) {
        _context->ReleaseTextures();
        _context.reset();
    }
    if (_pictures) {
        // Only the textures go. The cache itself is shared with the resources as their picture
        // decoder and stays usable without a window.
        _pictures->DropTextures();
    }
    _passes.clear();
    _fonts.reset();
    // The software frame's texture belongs to the window's renderer: it goes first.
    _softwareFrame.reset();
    if (_windowRenderer != nullptr) {
        SDL_DestroyRenderer(_windowRenderer);
    }
    _windowRenderer = nullptr;
    _renderer = nullptr;
    if (_window != nullptr) {
        SDL_DestroyWindow(_window);
        _window = nullptr;
    }
    if (_videoStarted) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        _videoStarted = false;
    }
}

void Window::Shutdown(Runtime& runtime)
{
    (void)runtime;
    Release();
}

std::string Window::RendererName() const
{
    SDL_RendererInfo info{};
    if (_window != nullptr && _windowRenderer == nullptr && _softwareFrame) {
        return "window surface";
    }
    // The renderer that puts the picture on the window is named first; a headless run names the
    // one it draws with.
    SDL_Renderer* shows = _windowRenderer != nullptr ? _windowRenderer : _renderer;
    if (shows == nullptr || SDL_GetRendererInfo(shows, &info) != 0 || info.name == nullptr) {
        return {};
    }
    return info.name;
}

// Both are 0 once the window is released, which callers use as a sign that there is nothing to
// draw to.
int Window::Width() const { return _context ? _context->Width() : 0; }
int Window::Height() const { return _context ? _context->Height() : 0; }

void Window::AddPass(std::shared_ptr<RenderPass> pass)
{
    if (pass) {
        _passes.push_back(std::move(pass));
    }
}

void Window::SetSafeAreaInsets(SafeAreaInsets insets)
{
    // Negative insets count as none, since they would push the safe area beyond the screen.
    _insets = {std::max(0.0f, insets.left), std::max(0.0f, insets.top), std::max(0.0f, insets.right),
               std::max(0.0f, insets.bottom)};
    UpdateScreen();
}

// Reads the output size in pixels and passes it to the software frame, the context and the
// device's screen values. When the size cannot be read or is not positive, the last known values
// stay.
void Window::UpdateScreen()
{
    int width = 0;
    int height = 0;
    if (!_context) {
        return;
    }
    // Here _renderer draws into the software frame, which still has the old size after a resize,
    // so the window itself is asked.
    if (_window != nullptr && _windowRenderer == nullptr) {
        SDL_GetWindowSizeInPixels(_window, &width, &height);
    } else if (SDL_Renderer* output = _windowRenderer != nullptr ? _windowRenderer : _renderer;
               output == nullptr || SDL_GetRendererOutputSize(output, &width, &height) != 0) {
        return;
    }
    if (width <= 0 || height <= 0) {
        return;
    }
    // The frame is remade before the context learns the new size, so that both agree when drawing
    // starts.
    FollowOutputSize(width, height);
    _context->SetOutputSize(width, height);
    ScreenInfo& screen = _runtime.GetDevice().Screen();
    screen.width = width;
    screen.height = height;
    // A square output counts as portrait.
    screen.orientation = width > height ? ScreenOrientation::LandscapeLeft : ScreenOrientation::Portrait;
    if (_window != nullptr) {
        float dpi = 0;
        int windowWidth = 0;
        SDL_GetWindowSize(_window, &windowWidth, nullptr);
        if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(_window), nullptr, &dpi, nullptr) == 0 && dpi > 0 &&
            windowWidth > 0) {
            // Scales the display's horizontal density to the drawable: 96 dpi with 1600 pixels
            // across a window 800 wide gives 192.
            screen.dpi = dpi * static_cast<float>(width) / static_cast<float>(windowWidth);
        }
    }
    float w = static_cast<float>(width);
    float h = static_cast<float>(height);
    float left = std::min(_insets.left, w);
    float bottom = std::min(_insets.bottom, h);
    // Measured from the bottom left corner. On 1000 x 2000 with a top inset of 100 and a bottom
    // inset of 50 this gives (0, 50, 1000, 1850); insets larger than the screen leave an empty
    // area rather than a negative one.
    screen.safeArea = {left, bottom, std::max(0.0f, w - left - _insets.right), std::max(0.0f, h - bottom - _insets.top)};
}

// Remakes the software frame when the window's pixel size has changed. A size that failed is
// remembered, as this runs each frame and would otherwise try again and log the same error every
// time.
void Window::FollowOutputSize(int width, int height)
{
    if (!_softwareFrame || _window == nullptr ||
        (_softwareFrame->Width() == width && _softwareFrame->Height() == height) ||
        (_refusedWidth == width && _refusedHeight == height)) {
        return;
    }
    // The window's drawable changed size (resized, fullscreen, another display's density): a frame surface
    // of the new size, drawn whole before it is shown.
    _refusedWidth = _refusedHeight = 0;
    if (!_softwareFrame->Resize(width, height)) {
        Console::LogError("Window: no frame of " + std::to_string(width) + " x " + std::to_string(height) +
                          " pixels can be made (" + SDL_GetError() + "); nothing is drawn at this size");
        _refusedWidth = width;
        _refusedHeight = height;
    }
    // Read again after the resize, whether or not it worked, because the old pointer may no longer
    // hold. While it is null, Render returns at once, but events are still read, so another size
    // can bring drawing back.
    _renderer = _softwareFrame->Renderer();
    if (_renderer != nullptr) {
        SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
    }
    // The context holds the renderer and surface of the old frame and must be switched before
    // anything is drawn.
    _context->Retarget(_renderer, _settings.ownSoftwareBlending ? _softwareFrame->Surface() : nullptr);
    _redraw = true;
}

// Applies a notice to the runtime. Focus and pause are compared with the current state first, so a
// repeated notice does not set the same state again.
void Window::Notify(WindowNotice notice)
{
    switch (notice) {
    case WindowNotice::FocusGained:
        if (!_runtime.HasFocus()) {
            _runtime.SetFocus(true);
        }
        break;
    case WindowNotice::FocusLost:
        if (_runtime.HasFocus()) {
            _runtime.SetFocus(false);
        }
        break;
    case WindowNotice::Minimized:
        if (!_runtime.IsPaused()) {
            _runtime.SetPaused(true);
        }
        break;
    case WindowNotice::Restored:
        if (_runtime.IsPaused()) {
            _runtime.SetPaused(false);
        }
        break;
    case WindowNotice::CloseRequested:
        _runtime.Quit(0);
        break;
    case WindowNotice::Resized:
        UpdateScreen();
        break;
    }
}

void Window::BeginFrame(Runtime& runtime)
{
    (void)runtime;
    // A window without a renderer goes on, because the resize that makes drawing possible again
    // arrives through these events.
    if (_renderer == nullptr && _window == nullptr) {
        return;
    }
    // Events come first, so the frame fitting and the screen values below see this frame's moves
    // and resizes.
    PumpEvents();
    FitFrame();
    UpdateScreen();
}

// Empties SDL's queue. Window events act at once, while keys and pointers are stored until
// TakeKeyPresses and TakePointerSamples collect them.
void Window::PumpEvents()
{
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        switch (event.type) {
        case SDL_QUIT:
            Notify(WindowNotice::CloseRequested);
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            Notify(WindowNotice::Minimized);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            Notify(WindowNotice::Restored);
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                Notify(WindowNotice::FocusGained);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                Notify(WindowNotice::FocusLost);
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                Notify(WindowNotice::Minimized);
                break;
            case SDL_WINDOWEVENT_RESTORED:
                Notify(WindowNotice::Restored);
                break;
            case SDL_WINDOWEVENT_CLOSE:
                Notify(WindowNotice::CloseRequested);
                break;
            // Sent for a resize by the user as well as by the program, so one case covers both.
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                Notify(WindowNotice::Resized);
                RememberPlacement();
                _redraw = true;
                break;
            case SDL_WINDOWEVENT_MOVED:
                RememberPlacement();
                break;
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_EXPOSED:
                // Uncovered or shown again: what the platform kept of the last frame may be gone.
                _redraw = true;
                break;
            default:
                break;
            }
            break;
        case SDL_KEYDOWN:
            // A held key repeats at the system's rate; a binding acts once per press.
            if (event.key.repeat == 0) {
                std::string name = KeyName(event.key.keysym.sym, event.key.keysym.mod);
                if (!name.empty()) {
                    _keys.push_back(std::move(name));
                }
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Touches also arrive as synthesised mouse events; they are taken from the finger events instead.
            if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT) {
                AddSample(event.type == SDL_MOUSEBUTTONDOWN ? PointerSample::Kind::Down : PointerSample::Kind::Up, -1,
                          static_cast<float>(event.button.x), static_cast<float>(event.button.y));
            }
            break;
        case SDL_MOUSEMOTION:
            // Moves are recorded while the left button is held; plain hovering gives no samples.
            if (event.motion.which != SDL_TOUCH_MOUSEID && (event.motion.state & SDL_BUTTON_LMASK) != 0) {
                AddSample(PointerSample::Kind::Move, -1, static_cast<float>(event.motion.x),
                          static_cast<float>(event.motion.y));
            }
            break;
        case SDL_MOUSEWHEEL:
            if (event.wheel.which != SDL_TOUCH_MOUSEID) {
                float notches = event.wheel.preciseY;
                // With reversed scrolling SDL reports the opposite sign; turning it back gives one
                // meaning for the direction on all systems.
                if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
                    notches = -notches;
                }
                AddSample(PointerSample::Kind::Scroll, -1, static_cast<float>(event.wheel.mouseX),
                          static_cast<float>(event.wheel.mouseY), notches);
            }
            break;
        case SDL_FINGERDOWN:
            AddFingerSample(PointerSample::Kind::Down, static_cast<long long>(event.tfinger.fingerId), event.tfinger.x,
                            event.tfinger.y);
            break;
        case SDL_FINGERMOTION:
            AddFingerSample(PointerSample::Kind::Move, static_cast<long long>(event.tfinger.fingerId), event.tfinger.x,
                            event.tfinger.y);
            break;
        case SDL_FINGERUP:
            AddFingerSample(PointerSample::Kind::Up, static_cast<long long>(event.tfinger.fingerId), event.tfinger.x,
                            event.tfinger.y);
            break;
        default:
            break;
        }
    }
}

// Stores a mouse sample in drawable pixels with y up. In an 800 x 600 window with 1600 x 1200
// pixels, the point (100, 50) becomes (200, 1200 - 100) = (200, 1100).
void Window::AddSample(PointerSample::Kind kind, int pointerId, float windowX, float windowY, float scroll)
{
    // Window coordinates are points; the drawable may have more pixels than that on a high-density display.
    float scaleX = 1;
    float scaleY = 1;
    if (_window != nullptr) {
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(_window, &w, &h);
        if (w > 0 && h > 0) {
            scaleX = static_cast<float>(Width()) / static_cast<float>(w);
            scaleY = static_cast<float>(Height()) / static_cast<float>(h);
        }
    }
    ScreenPoint position{windowX * scaleX, static_cast<float>(Height()) - windowY * scaleY};
    _samples.push_back({kind, pointerId, position, scroll});
}

// Gives each touching finger a small id, the lowest one free, in place of SDL's long one: with 0
// and 1 down, lifting 0 lets the next finger take 0 again. The mouse uses -1, so the two cannot
// clash.
void Window::AddFingerSample(PointerSample::Kind kind, long long fingerId, float x, float y)
{
    int id = 0;
    if (auto it = _fingers.find(fingerId); it != _fingers.end()) {
        id = it->second;
    } else {
        // A move or lift of a finger whose press was not seen is dropped, so samples for an id
        // begin with a press.
        if (kind != PointerSample::Kind::Down) {
            return;
        }
        while (std::any_of(_fingers.begin(), _fingers.end(), [id](const auto& f) { return f.second == id; })) {
            ++id;
        }
        _fingers[fingerId] = id;
    }
    if (kind == PointerSample::Kind::Up) {
        // The id is free for the next finger from here on; the lift itself still goes out under it
        // through the local copy.
        _fingers.erase(fingerId);
    }
    // Finger positions run from 0 to 1 across the window, y down, so they are multiplied by the
    // pixel size and turned over.
    ScreenPoint position{x * static_cast<float>(Width()), (1.0f - y) * static_cast<float>(Height())};
    _samples.push_back({kind, id, position, 0});
}

// Hands over the samples gathered so far, in order of arrival, and leaves the store empty, so a
// sample is delivered once.
std::vector<PointerSample> Window::TakePointerSamples()
{
    std::vector<PointerSample> taken;
    taken.swap(_samples);
    return taken;
}

std::vector<std::string> Window::TakeKeyPresses()
{
    std::vector<std::string> taken;
    taken.swap(_keys);
    return taken;
}

// Draws one frame. With skipping on, the passes are first recorded, compared with the last shown
// frame, and replayed only if something differs; otherwise they draw straight to the renderer.
void Window::Render(Runtime& runtime)
{
    if (_renderer == nullptr) {
        return;
    }
    _stats.quadsDrawn = 0;
    _stats.spritesDrawn = 0;
    _pictures->BeginFrame();
    Camera* camera = Camera::Main(runtime);
    Color background = camera != nullptr ? camera->Background() : Color::Black();
    if (_skipUnchanged) {
        // Clearing waits until the frame is known to differ, so an unchanged one leaves the
        // picture on screen untouched.
        _context->BeginRecording();
    } else {
        _context->SetClip(std::nullopt);
        SDL_SetRenderDrawColor(_renderer, ToByte(background.r), ToByte(background.g), ToByte(background.b), 255);
        SDL_RenderClear(_renderer);
    }
    // Works on a copy, because a pass may add another while drawing and so move the list; the new
    // one joins from the next frame.
    auto passes = _passes;
    for (const auto& pass : passes) {
        pass->Draw(*_context, runtime);
        // A clip left behind by one pass must not cut off the next.
        _context->SetClip(std::nullopt);
    }
    // Counts frames found unchanged as well; framesShown further down leaves them out.
    ++_stats.frames;
    if (_skipUnchanged) {
        // The recording holds neither the background nor the output size, so these are compared
        // separately.
        if (!_redraw && _hasFrame && background == _shownBackground && Width() == _shownWidth &&
            Height() == _shownHeight && !_context->RecordingDiffers()) {
            _context->DropRecording();
            return;
        }
        _context->StopRecording();
        _context->SetClip(std::nullopt);
        SDL_SetRenderDrawColor(_renderer, ToByte(background.r), ToByte(background.g), ToByte(background.b), 255);
        SDL_RenderClear(_renderer);
        _context->Replay();
        _context->SetClip(std::nullopt);
        _redraw = false;
        _shownBackground = background;
        _shownWidth = Width();
        _shownHeight = Height();
    }
    if (_settings.headless) {
        // There is nothing to present to, but SDL queues its draw calls; flushing puts them into
        // the surface that ReadPixels reads.
        SDL_RenderFlush(_renderer);
    } else if (_softwareFrame) {
        // A failure is logged once, as a lasting one would otherwise fill the log at frame rate.
        if (!_softwareFrame->Present() && !_presentFailed) {
            _presentFailed = true;
            Console::LogError(std::string("Window: a frame cannot be shown: ") + SDL_GetError());
        }
    } else {
        if (_settings.keepLastFrame) {
            // Must happen before presenting, after which the contents of the back buffer are
            // undefined.
            _captured = ReadPixels();
        }
        SDL_RenderPresent(_renderer);
    }
    ++_stats.framesShown;
    _hasFrame = true;
}

std::optional<FrameImage> Window::ReadPixels() const
{
    if (_renderer == nullptr || Width() <= 0 || Height() <= 0) {
        return std::nullopt;
    }
    FrameImage image(Width(), Height());
    // Four bytes per ARGB pixel, rows without padding, which matches how the frame image stores
    // them.
    if (SDL_RenderReadPixels(_renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, image.Pixels().data(), Width() * 4) != 0) {
        return std::nullopt;
    }
    return image;
}

// A headless surface or a software frame still holds the last picture and is read on demand. A
// window with its own renderer gives the copy taken while rendering, which is there only if
// keepLastFrame is set.
std::optional<FrameImage> Window::LastFrame() const
{
    if (!_hasFrame) {
        return std::nullopt;
    }
    if (_settings.headless || (_softwareFrame && _settings.keepLastFrame)) {
        return ReadPixels();
    }
    return _captured;
}

// Writes the last frame as a PNG; on failure it logs the reason and returns false.
bool Window::SaveScreenshot(const std::filesystem::path& path) const
{
    auto frame = LastFrame();
    if (!frame) {
        Console::LogError("screenshot " + path.string() + " not written: " +
                          (_hasFrame ? "this window does not keep its frames" : "no frame has been drawn yet"));
        return false;
    }
    std::string error;
    if (!frame->SavePng(path, &error)) {
        Console::LogError("screenshot " + path.string() + " not written: " + error);
        return false;
    }
    return true;
}

// Builds names such as "Ctrl+Shift+A", with the modifiers in a fixed order so that equal presses
// give equal strings. Left and right modifiers count as the same.
std::string KeyName(int keycode, int modifiers)
{
    std::string name = SDL_GetKeyName(static_cast<SDL_Keycode>(keycode));
    // A modifier key is reported by its bare name; pressing it also sets its own flag, which would
    // give "Ctrl+Left Ctrl".
    if (name.empty() || IsModifierKey(static_cast<SDL_Keycode>(keycode))) {
        return name;
    }
    std::string prefix;
    if ((modifiers & KMOD_CTRL) != 0) {
        prefix += "Ctrl+";
    }
    if ((modifiers & KMOD_ALT) != 0) {
        prefix += "Alt+";
    }
    if ((modifiers & KMOD_SHIFT) != 0) {
        prefix += "Shift+";
    }
    return prefix + name;
}

// Brings a written key name into the form KeyName gives, so that the two can be compared as
// strings: "shift+ctrl+a" becomes "Ctrl+Shift+A". Text that names no key gives nullopt.
std::optional<std::string> CanonicalKeyName(std::string_view text)
{
    int modifiers = 0;
    std::string_view rest = text;
    for (;;) {
        std::size_t plus = rest.find('+');
        // The key may be "+" itself ("Ctrl++"), so a plus at the end belongs to the key name.
        if (plus == std::string_view::npos || plus + 1 == rest.size()) {
            break;
        }
        std::string_view prefix = rest.substr(0, plus);
        if (SameLetters(prefix, "Ctrl")) {
            modifiers |= KMOD_LCTRL;
        } else if (SameLetters(prefix, "Alt")) {
            modifiers |= KMOD_LALT;
        } else if (SameLetters(prefix, "Shift")) {
            modifiers |= KMOD_LSHIFT;
        } else {
            // An unknown prefix stays in the text, so the lookup below decides: "Foo+A" names no
            // key and is refused as a whole.
            break;
        }
        rest = rest.substr(plus + 1);
    }
    if (rest.empty()) {
        return std::nullopt;
    }
    // A copy is needed because SDL expects a terminating null, which a string view does not
    // promise.
    std::string name(rest);
    SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
    if (key == SDLK_UNKNOWN) {
        // Before the video system starts SDL has no key map yet; the names of the physical keys still read.
        SDL_Scancode scancode = SDL_GetScancodeFromName(name.c_str());
        if (scancode == SDL_SCANCODE_UNKNOWN) {
            return std::nullopt;
        }
        key = SDL_SCANCODE_TO_KEYCODE(scancode);
    }
    std::string canonical = KeyName(key, modifiers);
    if (canonical.empty()) {
        return std::nullopt;
    }
    return canonical;
}

// Asks the window's cache when there is a window, and otherwise reads the size from the picture's
// file, so sprite sizes also work where nothing is drawn.
std::optional<Vector2> PictureNativeSize(Runtime& runtime, const std::string& name)
{
    if (auto* window = runtime.GetSystem<Window>(); window != nullptr) {
        return window->Pictures().NativeSize(name);
    }
    auto path = runtime.GetResources().Find(name, ResourceKind::Picture);
    return path ? PictureCache::ReadNativeSize(*path) : std::nullopt;
}

} // namespace Engine::Render
