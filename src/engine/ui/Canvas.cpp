/*
 * Relates canvas units to screen pixels and finds the root canvas of an object. Size, rectangle
 * and mappings are computed from the device's screen and the scale factor at each call and not
 * stored, so a new screen size or scaler setting shows in the next call.
 */
#include "engine/ui/Canvas.hpp"

#include "engine/ui/CanvasScaler.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/runtime/TemplateFields.hpp"

namespace Engine::UI {

void Canvas::Deserialize(const TemplateFields& fields) { fields.Read("sortingOrder", _sortingOrder); }

void Canvas::Awake() { RectTransform::Of(GetGameObject()); }

bool Canvas::IsRoot() const
{
    // Starts at the parent, so the canvas does not count itself.
    for (const GameObject* p = GetGameObject().Parent(); p != nullptr; p = p->Parent()) {
        if (p->GetComponent<Canvas>() != nullptr) {
            return false;
        }
    }
    return true;
}

float Canvas::ScaleFactor() const
{
    const ScreenInfo& screen = GetRuntime().GetDevice().Screen();
    const auto* scaler = GetGameObject().GetComponent<CanvasScaler>();
    return scaler != nullptr ? scaler->ScaleFactor(screen.width, screen.height) : 1.0f;
}

Vector2 Canvas::Size() const
{
    const ScreenInfo& screen = GetRuntime().GetDevice().Screen();
    float scale = ScaleFactor();
    // A 1080 by 1920 screen at scale 1.5 gives 720 by 1280 units.
    return {static_cast<float>(screen.width) / scale, static_cast<float>(screen.height) / scale};
}

UIRect Canvas::Rect() const
{
    Vector2 size = Size();
    return {-size.x / 2, -size.y / 2, size.x, size.y};
}

Affine2 Canvas::ToScreen() const
{
    const ScreenInfo& screen = GetRuntime().GetDevice().Screen();
    float scale = ScaleFactor();
    // The canvas origin is its centre, hence the shift by half the screen: at scale 1.5 on 1080
    // pixels, x = -360 lands on -540 + 540 = 0.
    return {scale, 0, 0, scale, static_cast<float>(screen.width) / 2, static_cast<float>(screen.height) / 2};
}

Vector2 Canvas::ScreenToCanvasPoint(Render::ScreenPoint point) const
{
    float scale = ScaleFactor();
    // No half-screen shift as in ToScreen, since both points count from the lower-left corner.
    return {point.x / scale, point.y / scale};
}

Render::ScreenPoint Canvas::CanvasToScreenPoint(Vector2 point) const
{
    float scale = ScaleFactor();
    return {point.x * scale, point.y * scale};
}

const Canvas* RootCanvasOn(const GameObject& object)
{
    const auto* canvas = object.GetComponent<Canvas>();
    return canvas != nullptr && canvas->IsRoot() ? canvas : nullptr;
}

Canvas* CanvasOf(const GameObject& object)
{
    Canvas* found = nullptr;
    for (const GameObject* p = &object; p != nullptr; p = p->Parent()) {
        if (auto* canvas = p->GetComponent<Canvas>()) {
            // Overwritten on the way up, so the topmost canvas wins.
            found = canvas;
        }
    }
    return found;
}

} // namespace Engine::UI
