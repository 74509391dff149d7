/*
 * Holds the reference resolution and match value of a canvas, and computes its scale factor from
 * them and the screen size.
 */
#include "engine/ui/CanvasScaler.hpp"

#include "engine/runtime/TemplateFields.hpp"

#include <algorithm>
#include <cmath>

namespace Engine::UI {

void CanvasScaler::Deserialize(const TemplateFields& fields)
{
    Vector3 reference = fields.GetVector("referenceResolution", {_reference.x, _reference.y, 0});
    SetReferenceResolution({reference.x, reference.y});
    SetMatchWidthOrHeight(fields.Get<float>("matchWidthOrHeight", _match));
}

void CanvasScaler::SetReferenceResolution(Vector2 resolution)
{
    // An unusable size is ignored and the former one kept, because ScaleFor divides by both sides.
    if (resolution.x > 0 && resolution.y > 0) {
        _reference = resolution;
    }
}

void CanvasScaler::SetMatchWidthOrHeight(float match)
{
    // Checked first because clamp would let NaN through.
    if (std::isfinite(match)) {
        _match = std::clamp(match, 0.0f, 1.0f);
    }
}

float CanvasScaler::ScaleFor(int screenWidth, int screenHeight, Vector2 reference, float match)
{
    if (screenWidth <= 0 || screenHeight <= 0 || reference.x <= 0 || reference.y <= 0) {
        return 1;
    }
    float logWidth = std::log2(static_cast<float>(screenWidth) / reference.x);
    float logHeight = std::log2(static_cast<float>(screenHeight) / reference.y);
    // Twice the reference width and half its height at match 0.5 blend 1 and -1 to 0, giving scale
    // 1; a plain average would give 1.25.
    return std::exp2(Lerp(logWidth, logHeight, match));
}

} // namespace Engine::UI
