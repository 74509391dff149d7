/*
 * Fits canvases to the screen's safe area and keeps their scalers and cameras in step. Each helper
 * joins the runtime's shared list in Awake, takes over the wanted values stored there, and fits
 * its rectangle in Start. From then on the first helper in the list compares the device's screen
 * with the last recorded values each frame, and a difference goes through the shared state to the
 * listeners or to all helpers. The static setters store the wanted value first and then pass it to
 * the listed helpers, so helpers that wake later get it as well.
 */
#include "app/screens/SafeScreenHelper.hpp"

#include "engine/render/Camera.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/runtime/TemplateFields.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasScaler.hpp"
#include "engine/ui/RectTransform.hpp"

#include <algorithm>
#include <optional>

namespace {

using Engine::ScreenInfo;
using Engine::ScreenOrientation;
using Engine::Vector2;

// Converted to float so that it can be compared with the recorded sizes and divided by in
// ApplySafeArea without integer rounding.
Vector2 Resolution(const ScreenInfo& screen)
{
    return {static_cast<float>(screen.width), static_cast<float>(screen.height)};
}

Vector2 SafeSize(const ScreenInfo& screen) { return {screen.safeArea.width, screen.safeArea.height}; }

bool IsLandscapeOrientation(ScreenOrientation orientation)
{
    return orientation == ScreenOrientation::LandscapeLeft || orientation == ScreenOrientation::LandscapeRight;
}

} // namespace

// The runtime and every awake helper share ownership. Deriving from enable_shared_from_this lets
// Of turn the plain pointer found in the runtime back into an owning one.
class SafeScreenHelper::SharedState final : public Engine::RuntimeSystem,
                                            public std::enable_shared_from_this<SafeScreenHelper::SharedState> {
public:
    /// The state of the runtime's helpers, made on first use.
    static std::shared_ptr<SharedState> Of(Engine::Runtime& runtime)
    {
        if (SharedState* existing = runtime.GetSystem<SharedState>()) {
            return existing->shared_from_this();
        }
        auto made = std::make_shared<SharedState>();
        runtime.AddSystem(made);
        return made;
    }
    static SharedState& OfCurrent() { return *Of(Engine::Runtime::Current()); }

    void RecordScreen(const ScreenInfo& screen)
    {
        lastOrientation = screen.orientation;
        lastResolution = Resolution(screen);
    }
    // The new values are recorded before the event is raised, so listeners already read the new
    // IsLandscape, and the next Watch does not report the same change again.
    void OrientationChanged(const ScreenInfo& screen)
    {
        RecordScreen(screen);
        isLandscape = IsLandscapeOrientation(screen.orientation);
        onOrientationChange.Raise();
    }
    void SafeAreaChanged(const ScreenInfo& screen)
    {
        // Tested here as well as in Watch, because the public handler of the same name gets here
        // without a test.
        if (SafeSize(screen) == lastSafeArea) {
            return;
        }
        lastSafeArea = SafeSize(screen);
        // Loops over a copy: a helper that joined or left during the loop would invalidate
        // iterators into the shared list.
        auto listed = helpers;
        for (SafeScreenHelper* helper : listed) {
            helper->ApplySafeArea();
        }
    }
    void ResolutionChanged(const ScreenInfo& screen)
    {
        if (Resolution(screen) == lastResolution) {
            return;
        }
        lastResolution = Resolution(screen);
        // Judged by size here, not by the device's orientation: 1920x1080 is landscape, while
        // 1080x1920 and a square are not.
        isLandscape = screen.width > screen.height;
        onResolutionChange.Raise();
    }

    std::vector<SafeScreenHelper*> helpers;  ///< every live helper, in order of creation
    bool screenChangeVarsInitialized = false;
    // Empty until the first recording; Watch treats empty as a change.
    std::optional<ScreenOrientation> lastOrientation;
    Vector2 lastResolution{0, 0};
    Vector2 lastSafeArea{0, 0};
    Vector2 wantedReferenceResolution{1080, 1920};
    // Empty when no camera is wanted, which is also the start state.
    Engine::Ref<Engine::Render::Camera> wantedCanvasCamera;
    bool isLandscape = false;
    bool simulatedPhone = false;
    Engine::Event<> onOrientationChange;
    Engine::Event<> onResolutionChange;
};

Engine::Event<>& SafeScreenHelper::OnOrientationChange() { return SharedState::OfCurrent().onOrientationChange; }

Engine::Event<>& SafeScreenHelper::OnResolutionChange() { return SharedState::OfCurrent().onResolutionChange; }

const std::vector<SafeScreenHelper*>& SafeScreenHelper::Helpers() { return SharedState::OfCurrent().helpers; }

bool SafeScreenHelper::IsLandscape() { return SharedState::OfCurrent().isLandscape; }

Engine::Vector2 SafeScreenHelper::GetReferenceResolution() { return SharedState::OfCurrent().wantedReferenceResolution; }

// The list holds plain pointers, so a helper must be out of it before its memory goes. OnDestroy
// normally does this earlier, and the second Leave then finds nothing to erase.
SafeScreenHelper::~SafeScreenHelper() { Leave(); }

// Does nothing for a helper whose Awake never ran, since it has no shared state and was never
// listed.
void SafeScreenHelper::Leave()
{
    if (_shared) {
        std::vector<SafeScreenHelper*>& helpers = _shared->helpers;
        helpers.erase(std::remove(helpers.begin(), helpers.end(), this), helpers.end());
    }
}

void SafeScreenHelper::Deserialize(const Engine::TemplateFields& fields)
{
    if (fields.Has("_safeAreaTransform")) {
        _safeAreaTransform = fields.ComponentAt<Engine::UI::RectTransform>("_safeAreaTransform");
    }
}

void SafeScreenHelper::Awake()
{
    _shared = SharedState::Of(GetRuntime());
    std::vector<SafeScreenHelper*>& helpers = _shared->helpers;
    // Keeps a repeated Awake from listing the helper twice, which would make every loop over the
    // list handle it twice.
    if (std::find(helpers.begin(), helpers.end(), this) == helpers.end()) {
        helpers.push_back(this);
    }
    Engine::GameObject& object = GetGameObject();
    if (auto* canvas = object.GetComponent<Engine::UI::Canvas>()) {
        _canvas = Engine::RefTo(*canvas);
    }
    if (auto* scaler = object.GetComponent<Engine::UI::CanvasScaler>()) {
        _scaler = Engine::RefTo(*scaler);
    }
    if (auto* rect = object.GetComponent<Engine::UI::RectTransform>()) {
        _rectTransform = Engine::RefTo(*rect);
    }
    // Earlier SetAll calls reached only the helpers listed at that time, so a new one fetches the
    // stored values itself. The canvas and scaler must be looked up first.
    UpdateReferenceResolution();
    UpdateCanvasCamera();
    // Only the first helper records the starting screen. If later ones did so too, they could
    // overwrite the old values before Watch had noticed a change.
    if (!_shared->screenChangeVarsInitialized) {
        const ScreenInfo& screen = GetRuntime().GetDevice().Screen();
        _shared->RecordScreen(screen);
        _shared->lastSafeArea = SafeSize(screen);
        _shared->screenChangeVarsInitialized = true;
    }
}

void SafeScreenHelper::Start() { ApplySafeArea(); }

void SafeScreenHelper::OnDestroy() { Leave(); }

void SafeScreenHelper::SetSimulatedPhone(Engine::Runtime& runtime, bool simulated)
{
    SharedState::Of(runtime)->simulatedPhone = simulated;
}

bool SafeScreenHelper::FollowsPhoneRules(Engine::Runtime& runtime)
{
    std::string platform = runtime.GetDevice().PlatformName();
    return SharedState::Of(runtime)->simulatedPhone || platform == "Android" || platform == "IPhonePlayer";
}

// Anchors are fractions of the canvas. On 1080x2400 pixels, a safe area at x 0, y 60 with width
// 1080 and height 2220 gives a minimum of (0, 0.025) and a maximum of (1, 0.95), as 2280 / 2400 is
// 0.95.
void SafeScreenHelper::ApplySafeArea()
{
    Engine::UI::RectTransform* target = _safeAreaTransform.Get();
    if (target == nullptr) {
        return;
    }
    const ScreenInfo& screen = GetRuntime().GetDevice().Screen();
    Vector2 pixels = Resolution(screen);
    if (const Engine::UI::Canvas* canvas = _canvas.Get()) {
        // The safe area is in pixels, so the canvas size is scaled to pixels too: 1080x2400 units
        // at a factor of 0.5 are 540x1200. Without a canvas the screen's resolution is used.
        pixels = canvas->Size() * canvas->ScaleFactor();
    }
    // A canvas without a size would mean dividing by zero, so the anchors stay as they are.
    if (pixels.x <= 0 || pixels.y <= 0) {
        return;
    }
    const Engine::PixelRect& safe = screen.safeArea;
    target->SetAnchorMin({safe.x / pixels.x, safe.y / pixels.y});
    target->SetAnchorMax({(safe.x + safe.width) / pixels.x, (safe.y + safe.height) / pixels.y});
}

// Fills only an empty place: a canvas that already has a camera keeps it.
void SafeScreenHelper::UpdateCanvasCamera()
{
    Engine::UI::Canvas* canvas = _canvas.Get();
    if (canvas != nullptr && _shared && canvas->WorldCamera() == nullptr) {
        canvas->SetWorldCamera(_shared->wantedCanvasCamera.Get());
    }
}

void SafeScreenHelper::UpdateReferenceResolution()
{
    Engine::UI::CanvasScaler* scaler = _scaler.Get();
    if (scaler != nullptr && _shared && scaler->ReferenceResolution() != _shared->wantedReferenceResolution) {
        scaler->SetReferenceResolution(_shared->wantedReferenceResolution);
    }
}

void SafeScreenHelper::SetAllCanvasCamera(Engine::Render::Camera* cam)
{
    SharedState& shared = SharedState::OfCurrent();
    if (cam == shared.wantedCanvasCamera.Get()) {
        return;
    }
    // A null camera is stored as an empty reference, so helpers that wake later get none.
    shared.wantedCanvasCamera = cam != nullptr ? Engine::RefTo(*cam) : Engine::Ref<Engine::Render::Camera>();
    auto helpers = shared.helpers;
    for (SafeScreenHelper* helper : helpers) {
        helper->UpdateCanvasCamera();
    }
}

void SafeScreenHelper::SetAllReferenceResolutions(Engine::Vector2 newReferenceResolution)
{
    SharedState& shared = SharedState::OfCurrent();
    if (newReferenceResolution == shared.wantedReferenceResolution) {
        return;
    }
    // Stored before the loop, because each helper reads the wanted value from the shared state.
    shared.wantedReferenceResolution = newReferenceResolution;
    auto helpers = shared.helpers;
    for (SafeScreenHelper* helper : helpers) {
        helper->UpdateReferenceResolution();
    }
}

// The first helper's canvas stands for all of them; without a helper or a canvas the size is zero.
Engine::Vector2 SafeScreenHelper::CanvasSize()
{
    const std::vector<SafeScreenHelper*>& helpers = SharedState::OfCurrent().helpers;
    if (helpers.empty()) {
        return {0, 0};
    }
    const Engine::UI::Canvas* canvas = helpers.front()->_canvas.Get();
    return canvas != nullptr ? canvas->Size() : Vector2{0, 0};
}

// Takes the first helper that has a rectangle to fit, which need not be the first in the list, and
// falls back to the whole canvas.
Engine::Vector2 SafeScreenHelper::SafeAreaSize()
{
    for (SafeScreenHelper* helper : SharedState::OfCurrent().helpers) {
        if (const Engine::UI::RectTransform* rect = helper->_safeAreaTransform.Get()) {
            return rect->Size();
        }
    }
    return CanvasSize();
}

void SafeScreenHelper::Update(float deltaTime)
{
    (void)deltaTime;
    // One watcher per runtime means each change is handled once. When the first helper leaves, the
    // next one moves to the front and carries on from the same recorded values.
    if (_shared && !_shared->helpers.empty() && _shared->helpers.front() == this) {
        Watch();
    }
}

void SafeScreenHelper::Watch()
{
    const ScreenInfo& screen = GetRuntime().GetDevice().Screen();
    if (FollowsPhoneRules(GetRuntime())) {
        // Orientation comes before the safe area, so on a rotation the orientation listeners run
        // before the rectangles are fitted again.
        if (!_shared->lastOrientation || screen.orientation != *_shared->lastOrientation) {
            _shared->OrientationChanged(screen);
        }
        if (SafeSize(screen) != _shared->lastSafeArea) {
            _shared->SafeAreaChanged(screen);
        }
    } else if (Resolution(screen) != _shared->lastResolution) {
        _shared->ResolutionChanged(screen);
    }
}

// Unlike the other two handlers, this one has no test for a real change, so every call raises the
// event while a runtime is running.
void SafeScreenHelper::OrientationChanged()
{
    if (Engine::Runtime* runtime = Engine::Runtime::TryCurrent()) {
        SharedState::Of(*runtime)->OrientationChanged(runtime->GetDevice().Screen());
    }
}

void SafeScreenHelper::SafeAreaChanged()
{
    if (Engine::Runtime* runtime = Engine::Runtime::TryCurrent()) {
        SharedState::Of(*runtime)->SafeAreaChanged(runtime->GetDevice().Screen());
    }
}

void SafeScreenHelper::ResolutionChanged()
{
    if (Engine::Runtime* runtime = Engine::Runtime::TryCurrent()) {
        SharedState::Of(*runtime)->ResolutionChanged(runtime->GetDevice().Screen());
    }
}
