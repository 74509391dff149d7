#pragma once

#include "engine/runtime/Component.hpp"

namespace Engine::UI {

/// Stacks the active child elements of its rectangle from the top down, in child order, each keeping its
/// own height; optionally stretches them across the width and makes the rectangle as tall as the stack.
/// The layout is applied every frame before the interface is drawn (and before pointer events are routed),
/// so elements added during a frame are in place from the next one.
///
/// Template fields ("VerticalLayout"): "spacing" (canvas units between children, default 0);
/// "paddingTop", "paddingBottom", "paddingLeft", "paddingRight" (default 0); "controlWidth" (default true);
/// "fitHeight" (default true).
class VerticalLayout : public Component {
public:
    void Deserialize(const TemplateFields& fields) override;
    void Awake() override;

    float Spacing() const { return _spacing; }
    void SetSpacing(float spacing) { _spacing = spacing; }
    void SetPadding(float left, float top, float right, float bottom);
    void SetControlWidth(bool control) { _controlWidth = control; }
    void SetFitHeight(bool fit) { _fitHeight = fit; }

    /// Places the children now.
    void Apply();

private:
    float _spacing = 0;
    float _left = 0;
    float _top = 0;
    float _right = 0;
    float _bottom = 0;
    bool _controlWidth = true;
    bool _fitHeight = true;
};

} // namespace Engine::UI
