#pragma once

#include "engine/render/Camera.hpp"
#include "engine/render/ScreenPoint.hpp"
#include "engine/runtime/Component.hpp"
#include "engine/runtime/Object.hpp"
#include "engine/ui/RectTransform.hpp"

namespace Engine::UI {

/// The root of an interface tree drawn over the world, covering the screen. Its size in canvas units is the
/// screen's size divided by the scale factor of a CanvasScaler on the same object (1 without one). Root
/// canvases draw in ascending sorting order (equal orders in scene order), each element over its parent and
/// later siblings over earlier ones. A canvas inside another canvas's tree is an ordinary element of it.
///
/// Template fields ("Canvas"): "sortingOrder" (int, default 0).
class Canvas : public Component {
public:
    void Deserialize(const TemplateFields& fields) override;
    void Awake() override;

    int SortingOrder() const { return _sortingOrder; }
    void SetSortingOrder(int order) { _sortingOrder = order; }
    /// No canvas above it in the hierarchy.
    bool IsRoot() const;

    /// Screen pixels per canvas unit.
    float ScaleFactor() const;
    Vector2 Size() const;
    /// The canvas's rectangle in its own space (origin at its centre).
    UIRect Rect() const;
    /// Maps the canvas's own space to screen pixels (y up).
    Affine2 ToScreen() const;
    /// A screen point as canvas units measured from the canvas's lower-left corner, and back.
    Vector2 ScreenToCanvasPoint(Render::ScreenPoint point) const;
    Render::ScreenPoint CanvasToScreenPoint(Vector2 point) const;

    /// A camera the layout code may associate with the canvas; drawing does not depend on it.
    Render::Camera* WorldCamera() const { return _camera.Get(); }
    void SetWorldCamera(Render::Camera* camera) { _camera = camera != nullptr ? RefTo(*camera) : Ref<Render::Camera>(); }

private:
    int _sortingOrder = 0;
    Ref<Render::Camera> _camera;
};

/// The root canvas an object itself carries, or nullptr (no canvas, or one inside another canvas's tree).
const Canvas* RootCanvasOn(const GameObject& object);
/// The root canvas an object is drawn on, or nullptr.
Canvas* CanvasOf(const GameObject& object);

} // namespace Engine::UI
