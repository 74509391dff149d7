#include "app/screens/SafeScreenHelper.hpp"

#include "engine/render/Camera.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/runtime/TemplateFields.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasScaler.hpp"
#include "engine/ui/RectTransform.hpp"

#include <algorithm>

std::vector<SafeScreenHelper*> SafeScreenHelper::_helpers;
bool SafeScreenHelper::_screenChangeVarsInitialized = false;
std::optional<Engine::ScreenOrientation> SafeScreenHelper::_lastOrientation;
Engine::Vector2 SafeScreenHelper::_lastResolution{0, 0};
Engine::Vector2 SafeScreenHelper::_lastSafeArea{0, 0};
Engine::Vector2 SafeScreenHelper::_wantedReferenceResolution{1080, 1920};
Engine::Ref<Engine::Render::Camera> SafeScreenHelper::_wantedCanvasCamera;
bool SafeScreenHelper::_isLandscape = false;
bool SafeScreenHelper::_simulatedPhone = false;

namespace {

using Engine::ScreenInfo;
using Engine::ScreenOrientation;
using Engine::Vector2;

Vector2 Resolution(const ScreenInfo& screen)
{
    return {static_cast<float>(screen.width), static_cast<float>(screen.height)};
}

Vector2 SafeSize(const ScreenInfo& screen) { return {screen.safeArea.width, screen.safeArea.height}; }

bool IsLandscapeOrientation(ScreenOrientation orientation)
{
    return orientation == ScreenOrientation::LandscapeLeft || orientation == ScreenOrientation::LandscapeRight;
}

const ScreenInfo* CurrentScreen()
{
    Engine::Runtime* runtime = Engine::Runtime::TryCurrent();
    return runtime != nullptr ? &runtime->GetDevice().Screen() : nullptr;
}

} // namespace

Engine::Event<>& SafeScreenHelper::OnOrientationChange()
{
    static Engine::Event<> event;
    return event;
}

Engine::Event<>& SafeScreenHelper::OnResolutionChange()
{
    static Engine::Event<> event;
    return event;
}

SafeScreenHelper::~SafeScreenHelper() { _helpers.erase(std::remove(_helpers.begin(), _helpers.end(), this), _helpers.end()); }

void SafeScreenHelper::Deserialize(const Engine::TemplateFields& fields)
{
    if (fields.Has("_safeAreaTransform")) {
        _safeAreaTransform = fields.ComponentAt<Engine::UI::RectTransform>("_safeAreaTransform");
    }
}

void SafeScreenHelper::Awake()
{
    if (std::find(_helpers.begin(), _helpers.end(), this) == _helpers.end()) {
        _helpers.push_back(this);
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
    UpdateReferenceResolution();
    UpdateCanvasCamera();
    if (!_screenChangeVarsInitialized) {
        const ScreenInfo& screen = GetRuntime().GetDevice().Screen();
        RecordScreen(screen);
        _lastSafeArea = SafeSize(screen);
        _screenChangeVarsInitialized = true;
    }
}

void SafeScreenHelper::Start() { ApplySafeArea(); }

void SafeScreenHelper::OnDestroy()
{
    _helpers.erase(std::remove(_helpers.begin(), _helpers.end(), this), _helpers.end());
}

void SafeScreenHelper::RecordScreen(const ScreenInfo& screen)
{
    _lastOrientation = screen.orientation;
    _lastResolution = Resolution(screen);
}

bool SafeScreenHelper::FollowsPhoneRules(Engine::Runtime& runtime)
{
    std::string platform = runtime.GetDevice().PlatformName();
    return _simulatedPhone || platform == "Android" || platform == "IPhonePlayer";
}

void SafeScreenHelper::ApplySafeArea()
{
    Engine::UI::RectTransform* target = _safeAreaTransform.Get();
    if (target == nullptr) {
        return;
    }
    const ScreenInfo& screen = GetRuntime().GetDevice().Screen();
    Vector2 pixels = Resolution(screen);
    if (const Engine::UI::Canvas* canvas = _canvas.Get()) {
        pixels = canvas->Size() * canvas->ScaleFactor();
    }
    if (pixels.x <= 0 || pixels.y <= 0) {
        return;
    }
    const Engine::PixelRect& safe = screen.safeArea;
    target->SetAnchorMin({safe.x / pixels.x, safe.y / pixels.y});
    target->SetAnchorMax({(safe.x + safe.width) / pixels.x, (safe.y + safe.height) / pixels.y});
}

void SafeScreenHelper::UpdateCanvasCamera()
{
    Engine::UI::Canvas* canvas = _canvas.Get();
    if (canvas != nullptr && canvas->WorldCamera() == nullptr) {
        canvas->SetWorldCamera(_wantedCanvasCamera.Get());
    }
}

void SafeScreenHelper::UpdateReferenceResolution()
{
    Engine::UI::CanvasScaler* scaler = _scaler.Get();
    if (scaler != nullptr && scaler->ReferenceResolution() != _wantedReferenceResolution) {
        scaler->SetReferenceResolution(_wantedReferenceResolution);
    }
}

void SafeScreenHelper::SetAllCanvasCamera(Engine::Render::Camera* cam)
{
    if (cam == _wantedCanvasCamera.Get()) {
        return;
    }
    _wantedCanvasCamera = cam != nullptr ? Engine::RefTo(*cam) : Engine::Ref<Engine::Render::Camera>();
    auto helpers = _helpers;
    for (SafeScreenHelper* helper : helpers) {
        helper->UpdateCanvasCamera();
    }
}

void SafeScreenHelper::SetAllReferenceResolutions(Engine::Vector2 newReferenceResolution)
{
    if (newReferenceResolution == _wantedReferenceResolution) {
        return;
    }
    _wantedReferenceResolution = newReferenceResolution;
    auto helpers = _helpers;
    for (SafeScreenHelper* helper : helpers) {
        helper->UpdateReferenceResolution();
    }
}

Engine::Vector2 SafeScreenHelper::CanvasSize()
{
    if (_helpers.empty()) {
        return {0, 0};
    }
    const Engine::UI::Canvas* canvas = _helpers.front()->_canvas.Get();
    return canvas != nullptr ? canvas->Size() : Vector2{0, 0};
}

Engine::Vector2 SafeScreenHelper::SafeAreaSize()
{
    for (SafeScreenHelper* helper : _helpers) {
        if (const Engine::UI::RectTransform* rect = helper->_safeAreaTransform.Get()) {
            return rect->Size();
        }
    }
    return CanvasSize();
}

void SafeScreenHelper::Update(float deltaTime)
{
    (void)deltaTime;
    if (!_helpers.empty() && _helpers.front() == this) {
        Watch();
    }
}

void SafeScreenHelper::Watch()
{
    const ScreenInfo& screen = GetRuntime().GetDevice().Screen();
    if (FollowsPhoneRules(GetRuntime())) {
        if (!_lastOrientation || screen.orientation != *_lastOrientation) {
            OrientationChanged();
        }
        if (SafeSize(screen) != _lastSafeArea) {
            SafeAreaChanged();
        }
    } else if (Resolution(screen) != _lastResolution) {
        ResolutionChanged();
    }
}

void SafeScreenHelper::OrientationChanged()
{
    const ScreenInfo* screen = CurrentScreen();
    if (screen == nullptr) {
        return;
    }
    RecordScreen(*screen);
    _isLandscape = IsLandscapeOrientation(screen->orientation);
    OnOrientationChange().Raise();
}

void SafeScreenHelper::SafeAreaChanged()
{
    const ScreenInfo* screen = CurrentScreen();
    if (screen == nullptr || SafeSize(*screen) == _lastSafeArea) {
        return;
    }
    _lastSafeArea = SafeSize(*screen);
    auto helpers = _helpers;
    for (SafeScreenHelper* helper : helpers) {
        helper->ApplySafeArea();
    }
}

void SafeScreenHelper::ResolutionChanged()
{
    const ScreenInfo* screen = CurrentScreen();
    if (screen == nullptr || Resolution(*screen) == _lastResolution) {
        return;
    }
    _lastResolution = Resolution(*screen);
    _isLandscape = screen->width > screen->height;
    OnResolutionChange().Raise();
}

void SafeScreenHelper::ResetSharedState()
{
    _screenChangeVarsInitialized = false;
    _lastOrientation.reset();
    _lastResolution = {0, 0};
    _lastSafeArea = {0, 0};
    _wantedReferenceResolution = {1080, 1920};
    _wantedCanvasCamera = {};
    _isLandscape = false;
    _simulatedPhone = false;
    OnOrientationChange().Clear();
    OnResolutionChange().Clear();
}
