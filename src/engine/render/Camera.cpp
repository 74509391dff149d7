/*
 * Turns an orthographic view into a world-to-screen mapping. OrthographicSize and ViewCenter
 * choose between the framing rectangle and the plain size with the transform's position;
 * PixelsPerUnit and WorldToScreenMatrix build on them, and the point conversions apply or invert
 * that matrix. Nothing is cached, so a resized screen counts from the next call.
 */
#include "engine/render/Camera.hpp"

#include "engine/runtime/Runtime.hpp"
#include "engine/runtime/TemplateFields.hpp"

#include <algorithm>

namespace Engine::Render {

void Camera::Deserialize(const TemplateFields& fields)
{
    SetOrthographicSize(fields.Get<float>("orthographicSize", _orthographicSize));
    if (fields.Has("frameMin") && fields.Has("frameMax")) {
        Vector3 min = fields.GetVector("frameMin", {});
        Vector3 max = fields.GetVector("frameMax", {});
        FrameWorldRect({min.x, min.y}, {max.x, max.y});
    }
    _background = fields.GetColor("background", _background);
}

Camera* Camera::Main(Runtime& runtime)
{
    Camera* found = nullptr;
    for (Camera* camera : runtime.FindObjectsOfType<Camera>()) {
        if (camera->IsActiveAndEnabled()) {
            found = camera;
            break;
        }
    }
    return found;
}

void Camera::SetOrthographicSize(float halfHeight)
{
    // Zero, negative and NaN sizes are ignored and the previous size stays, because PixelsPerUnit
    // divides by it.
    if (halfHeight > 0) {
        _orthographicSize = halfHeight;
    }
}

void Camera::FrameWorldRect(Vector2 min, Vector2 max)
{
    // An empty or inverted rectangle is refused and any earlier framing stays in force.
    if (max.x - min.x <= 0 || max.y - min.y <= 0) {
        return;
    }
    _frameMin = min;
    _frameMax = max;
}

float Camera::OrthographicSize() const
{
    // Testing one corner is enough: both are set together and reset together.
    if (!_frameMin) {
        return _orthographicSize;
    }
    const ScreenInfo& screen = GetRuntime().GetDevice().Screen();
    float aspect = screen.height > 0 ? static_cast<float>(screen.width) / static_cast<float>(screen.height) : 1.0f;
    float halfHeight = (_frameMax->y - _frameMin->y) / 2;
    float halfWidth = (_frameMax->x - _frameMin->x) / 2;
    // The larger need wins, so neither axis is cropped. A 20 x 10 rectangle on an 800 x 600 screen
    // needs 5 for its height and 10 / 1.333 = 7.5 for its width; 7.5 gives 40 pixels per unit, and
    // 20 units fill the 800 pixels.
    return std::max(halfHeight, aspect > 0 ? halfWidth / aspect : halfHeight);
}

Vector2 Camera::ViewCenter() const
{
    if (_frameMin) {
        return {(_frameMin->x + _frameMax->x) / 2, (_frameMin->y + _frameMax->y) / 2};
    }
    Vector3 p = GetTransform().Position();
    return {p.x, p.y};
}

float Camera::PixelsPerUnit() const
{
    const ScreenInfo& screen = GetRuntime().GetDevice().Screen();
    return static_cast<float>(screen.height) / (2 * OrthographicSize());
}

Affine2 Camera::WorldToScreenMatrix() const
{
    const ScreenInfo& screen = GetRuntime().GetDevice().Screen();
    float k = PixelsPerUnit();
    Vector2 center = ViewCenter();
    // The offset puts the view centre at mid-screen: with k = 40, centre x = 2 and width 800 it is
    // 400 - 80 = 320, so world x = 2 lands on 80 + 320 = 400.
    return {k, 0, 0, k, static_cast<float>(screen.width) / 2 - center.x * k,
            static_cast<float>(screen.height) / 2 - center.y * k};
}

ScreenPoint Camera::WorldToScreenPoint(Vector3 world) const
{
    Vector2 p = WorldToScreenMatrix().Apply({world.x, world.y});
    return {p.x, p.y};
}

Vector3 Camera::ScreenToWorldPoint(ScreenPoint screen) const
{
    Vector2 p = WorldToScreenMatrix().Inverse().Apply({screen.x, screen.y});
    return {p.x, p.y, 0};
}

} // namespace Engine::Render
