#pragma once

#include "engine/runtime/Component.hpp"
#include "engine/runtime/Event.hpp"
#include "engine/runtime/Object.hpp"
#include "engine/ui/RectTransform.hpp"

namespace Engine::UI {

/// A bar filled from the left: the fill rectangle's right anchor follows the value (its left anchor stays),
/// so a fill stretched over the bar shows the value as the filled part of its width.
///
/// Template fields ("ProgressBar"): "value" (0..1, default 0); "fill" (path of the fill object).
class ProgressBar : public Component {
public:
    void Deserialize(const TemplateFields& fields) override;
    void Awake() override;

    float Value() const { return _value; }
    /// Clamped to 0..1 (a value that is not a number counts as 0).
    void SetValue(float value);

    RectTransform* Fill() const { return _fill.Get(); }
    void SetFill(RectTransform* fill);

    /// Raised with the new value whenever it changes.
    Event<float> ValueChanged;

private:
    void ApplyFill();

    float _value = 0;
    Ref<RectTransform> _fill;
};

} // namespace Engine::UI
