#pragma once

#include "engine/runtime/Component.hpp"
#include "engine/runtime/Math.hpp"

namespace Engine::UI {

/// Scales a canvas so that it keeps a reference resolution: the scale factor blends, on a logarithmic scale,
/// between screen width / reference width (match 0) and screen height / reference height (match 1).
///
/// Template fields ("CanvasScaler"): "referenceResolution" ([w, h], default [1080, 1920]);
/// "matchWidthOrHeight" (0..1, default 0).
class CanvasScaler : public Component {
public:
    void Deserialize(const TemplateFields& fields) override;

    Vector2 ReferenceResolution() const { return _reference; }
    void SetReferenceResolution(Vector2 resolution);
    float MatchWidthOrHeight() const { return _match; }
    void SetMatchWidthOrHeight(float match);

    float ScaleFactor(int screenWidth, int screenHeight) const { return ScaleFor(screenWidth, screenHeight, _reference, _match); }
    static float ScaleFor(int screenWidth, int screenHeight, Vector2 reference, float match);

private:
    Vector2 _reference{1080, 1920};
    float _match = 0;
};

} // namespace Engine::UI
