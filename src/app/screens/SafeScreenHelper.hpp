#pragma once

#include "engine/runtime/Component.hpp"
#include "engine/runtime/Device.hpp"
#include "engine/runtime/Event.hpp"
#include "engine/runtime/Math.hpp"
#include "engine/runtime/Object.hpp"

#include <memory>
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
/// the same, and watches the screen. All helpers of a runtime share one state; the first live helper does
/// the watching: on phones (and on desktop while a phone's insets are simulated) orientation and safe-area
/// changes, on desktop resolution changes.
///
/// The static calls act on the helpers of the current runtime; they raise std::logic_error when no runtime
/// is running, except the three change handlers, which then do nothing.
///
/// Template fields ("SafeScreenHelper"): "_safeAreaTransform" (path of the rectangle to fit; may be absent).
class SafeScreenHelper : public Engine::Component {
public:
    /// The shared state of one runtime's helpers. The runtime keeps it (as one of its systems), so each run
    /// starts from the start values and a state never outlives its screen.
    class SharedState;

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
    static Engine::Vector2 GetReferenceResolution();
    static void OrientationChanged();
    static void SafeAreaChanged();
    static void ResolutionChanged();

    static bool IsLandscape();
    static Engine::Event<>& OnOrientationChange();
    static Engine::Event<>& OnResolutionChange();
    static const std::vector<SafeScreenHelper*>& Helpers();

    /// Desktop runs that simulate a phone's safe area (--safe-area) follow the phone's rules.
    static void SetSimulatedPhone(Engine::Runtime& runtime, bool simulated);
    static bool FollowsPhoneRules(Engine::Runtime& runtime);

    Engine::Ref<Engine::UI::RectTransform> _safeAreaTransform;

private:
    void Watch();
    void Leave();

    Engine::Ref<Engine::UI::Canvas> _canvas;
    Engine::Ref<Engine::UI::CanvasScaler> _scaler;
    Engine::Ref<Engine::UI::RectTransform> _rectTransform;
    /// Held from Awake on, so that leaving the list never depends on the runtime's order of teardown.
    std::shared_ptr<SharedState> _shared;
};
