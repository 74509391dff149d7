/*
 * Keeps a bar's value within 0..1 and shows it by moving the right anchor of a fill rectangle.
 * Loading, waking, a new value and a new fill all end in ApplyFill, so value and fill may be set
 * in either order.
 */
#include "engine/ui/ProgressBar.hpp"

#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/TemplateFields.hpp"

#include <algorithm>
#include <cmath>

namespace Engine::UI {

void ProgressBar::Deserialize(const TemplateFields& fields)
{
    if (ObjectRef fill = fields.Object("fill")) {
        SetFill(&RectTransform::Of(*fill));
    }
    SetValue(fields.Get<float>("value", _value));
}

void ProgressBar::Awake()
{
    RectTransform::Of(GetGameObject());
    // A template sets the fill's own anchors after the bar's fields; the value decides the fill's width.
    ApplyFill();
}

void ProgressBar::SetValue(float value)
{
    // Infinity also becomes 0, not 1, since only finite values reach the clamp.
    value = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
    bool changed = value != _value;
    _value = value;
    ApplyFill();
    if (changed) {
        ValueChanged.Raise(_value);
    }
}

void ProgressBar::SetFill(RectTransform* fill)
{
    _fill = fill != nullptr ? RefTo(*fill) : Ref<RectTransform>();
    ApplyFill();
}

void ProgressBar::ApplyFill()
{
    if (RectTransform* fill = _fill.Get()) {
        Vector2 max = fill->AnchorMax();
        // Never left of the left anchor: with that at 0.1, a value of 0.05 gives 0.1, a span of
        // zero rather than a negative one.
        fill->SetAnchorMax({std::max(_value, fill->AnchorMin().x), max.y});
    }
}

} // namespace Engine::UI
