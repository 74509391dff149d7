#pragma once

#include "engine/runtime/Component.hpp"
#include "engine/runtime/Device.hpp"
#include "engine/runtime/Event.hpp"
#include "engine/runtime/Math.hpp"
#include "engine/runtime/Object.hpp"

#include <optional>
#include <vector>

namespace Engine::Render {
class Camera;
}
namespace Engine::UI {
class Canvas;
class CanvasScaler;
class RectTransform;
}

/// Put on each interface canvas: fits an optional child rectangle to the screen's safe area (anchors as
/// fractions of the canvas), keeps every canvas scaler's reference resolution and every canvas's camera
/// the same, and watches the screen. All helpers share one state; the first live helper does the watching:
/// on phones (and on desktop while a phone's insets are simulated) orientation and safe-area changes, on
/// desktop resolution changes.
///
/// Template fields ("SafeScreenHelper"): "_safeAreaTransform" (path of the rectangle to fit; may be absent).
class SafeScreenHelper : public Engine::Component {
public:
    ~SafeScreenHelper() override;

    void Deserialize(const Engine::TemplateFields& fields) override;
    void Awake() override;
    void Start() override;
    void Update(float deltaTime) override;
    void OnDestroy() override;

    void ApplySafeArea();
    void UpdateCanvasCamera();
    void UpdateReferenceResolution();

    static void SetAllCanvasCamera(Engine::Render::Camera* cam);
    static void SetAllReferenceResolutions(Engine::Vector2 newReferenceResolution);
    static Engine::Vector2 CanvasSize();
    static Engine::Vector2 SafeAreaSize();
    static Engine::Vector2 GetReferenceResolution() { return _wantedReferenceResolution; }
    static void OrientationChanged();
    static void SafeAreaChanged();
    static void ResolutionChanged();

    static bool IsLandscape() { return _isLandscape; }
    static Engine::Event<>& OnOrientationChange();
    static Engine::Event<>& OnResolutionChange();
    static const std::vector<SafeScreenHelper*>& Helpers() { return _helpers; }

    /// Desktop runs that simulate a phone's safe area (--safe-area) follow the phone's rules.
    static void SetSimulatedPhone(bool simulated) { _simulatedPhone = simulated; }
    static bool FollowsPhoneRules(Engine::Runtime& runtime);
    /// Forgets the recorded screen values, the wanted resolution and camera, and the subscribers, for a new
    /// runtime in the same process (tools and tests). Live helpers stay listed.
    static void ResetSharedState();

    Engine::Ref<Engine::UI::RectTransform> _safeAreaTransform;

private:
    void Watch();
    static void RecordScreen(const Engine::ScreenInfo& screen);

    Engine::Ref<Engine::UI::Canvas> _canvas;
    Engine::Ref<Engine::UI::CanvasScaler> _scaler;
    Engine::Ref<Engine::UI::RectTransform> _rectTransform;

    static std::vector<SafeScreenHelper*> _helpers;
    static bool _screenChangeVarsInitialized;
    static std::optional<Engine::ScreenOrientation> _lastOrientation;
    static Engine::Vector2 _lastResolution;
    static Engine::Vector2 _lastSafeArea;
    static Engine::Vector2 _wantedReferenceResolution;
    static Engine::Ref<Engine::Render::Camera> _wantedCanvasCamera;
    static bool _isLandscape;
    static bool _simulatedPhone;
};
