#pragma once

#include "engine/runtime/Component.hpp"
#include "engine/runtime/Math.hpp"
#include "engine/runtime/Object.hpp"

namespace Engine::Render {
class Camera;
}
namespace Engine::UI {
class RectTransform;
}

/// Keeps the whole board in view, as large as it fits in the screen area the level screen leaves it (an
/// element of the interface, between its bars and inside the safe area) and centred there, whatever the
/// screen's shape, size or insets. The camera is framed anew whenever the screen or the area changes.
///
/// Template fields ("BoardFraming"): "_camera" (path of the level camera), "_area" (path of the interface
/// element the board must fill), "boardMin" and "boardMax" ([x, y] world corners of what must be seen).
class BoardFraming : public Engine::Component {
public:
    void Deserialize(const Engine::TemplateFields& fields) override;
    void Start() override;
    void LateUpdate(float deltaTime) override;

    /// Frames the camera now; false when the camera, the area or the screen gives nothing to frame.
    bool Apply();

private:
    Engine::Ref<Engine::Render::Camera> _camera;
    Engine::Ref<Engine::UI::RectTransform> _area;
    Engine::Vector2 _boardMin{-0.45f, -0.55f};
    Engine::Vector2 _boardMax{8.7f, 13.35f};
};
