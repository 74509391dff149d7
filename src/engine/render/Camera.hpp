#pragma once

#include "engine/render/ScreenPoint.hpp"
#include "engine/runtime/Component.hpp"
#include "engine/runtime/Math.hpp"

#include <optional>

namespace Engine::Render {

/// An orthographic camera looking down the z axis at the world (y up). Its view is the whole screen.
///
/// Template fields ("Camera"): "orthographicSize" (half the visible height in world units, default 5);
/// "frameMin" and "frameMax" ([x, y] world corners of a rectangle kept fully visible and centred on the
/// screen whatever its shape; when given they replace the orthographic size and the position);
/// "background" (clear colour, "#rrggbb" or [r, g, b, a], default black).
class Camera : public Component {
public:
    void Deserialize(const TemplateFields& fields) override;

    /// The first active, enabled camera (in scene order), or nullptr.
    static Camera* Main(Runtime& runtime);

    float OrthographicSize() const;
    void SetOrthographicSize(float halfHeight);
    /// Keeps the world rectangle min..max fully visible and centred as the screen changes size.
    void FrameWorldRect(Vector2 min, Vector2 max);
    void ClearFraming() { _frameMin.reset(); _frameMax.reset(); }
    /// The world point at the centre of the screen.
    Vector2 ViewCenter() const;

    Color Background() const { return _background; }
    void SetBackground(Color color) { _background = color; }

    /// Screen pixels per world unit at the current screen size.
    float PixelsPerUnit() const;
    /// Maps world (x, y) to screen pixels measured from the lower-left corner, y up.
    Affine2 WorldToScreenMatrix() const;
    ScreenPoint WorldToScreenPoint(Vector3 world) const;
    /// The world point under a screen point, on the plane z = 0.
    Vector3 ScreenToWorldPoint(ScreenPoint screen) const;

private:
    float _orthographicSize = 5;
    std::optional<Vector2> _frameMin;
    std::optional<Vector2> _frameMax;
    Color _background = Color::Black();
};

} // namespace Engine::Render
