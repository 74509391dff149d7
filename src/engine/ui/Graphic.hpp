#pragma once

#include "engine/runtime/AlphaTarget.hpp"
#include "engine/runtime/Component.hpp"
#include "engine/runtime/Math.hpp"
#include "engine/ui/PointerEvents.hpp"
#include "engine/ui/RectTransform.hpp"

namespace Engine::Render {
class RenderContext;
}

namespace Engine::UI {

/// What an element draws with: the renderer and its canvas's scale factor.
struct UIDrawContext {
    Render::RenderContext& render;
    float canvasScale = 1;
};

/// Something drawn on a canvas with a colour and an opacity: the base of images and labels. A graphic's
/// object always has a RectTransform (one is added when missing).
///
/// Template fields shared by every graphic: "color" ("#rrggbb[aa]" or [r, g, b, a], default white),
/// "alpha" (0..1, overrides the colour's alpha), "raycastTarget" (whether it catches the pointer).
class Graphic : public Component, public AlphaTarget, public RaycastTarget {
public:
    void Deserialize(const TemplateFields& fields) override;
    void Awake() override;

    Color GetColor() const { return _color; }
    void SetColor(Color color) { _color = color; }
    float Alpha() const override { return _color.a; }
    void SetAlpha(float alpha) override { _color.a = alpha; }

    bool IsRaycastTarget() const override { return _raycastTarget; }
    void SetRaycastTarget(bool catches) { _raycastTarget = catches; }

    /// A colour multiplied into the drawn colour without changing GetColor() (the looks of a button).
    Color Tint() const { return _tint; }
    void SetTint(Color tint) { _tint = tint; }

    RectTransform& Rect() { return RectTransform::Of(GetGameObject()); }

    /// Draws into `rect` (the element's own space) mapped to the screen by `toScreen`.
    virtual void Draw(UIDrawContext& context, const Affine2& toScreen, const UIRect& rect) = 0;

protected:
    explicit Graphic(bool raycastTarget) : _raycastTarget(raycastTarget) {}
    Color DrawColor() const { return {_color.r * _tint.r, _color.g * _tint.g, _color.b * _tint.b, _color.a * _tint.a}; }

private:
    Color _color = Color::White();
    Color _tint = Color::White();
    bool _raycastTarget;
};

} // namespace Engine::UI
