#pragma once

#include "engine/runtime/Math.hpp"
#include "engine/runtime/Tween.hpp"

namespace Engine::UI {

class Graphic;
class ProgressBar;
class RectTransform;

// Tweens of interface elements, each starting from the current value when it first moves and linked to
// the component it changes. Opacity fades of any graphic are Render::TweenAlpha; scales are
// Render::TweenLocalScale on the element's transform.

TweenHandle TweenColor(Graphic& graphic, Color end, double seconds);
TweenHandle TweenAnchoredPosition(RectTransform& rect, Vector2 end, double seconds);
TweenHandle TweenAnchoredPositionX(RectTransform& rect, float end, double seconds);
TweenHandle TweenAnchoredPositionY(RectTransform& rect, float end, double seconds);
TweenHandle TweenSizeDelta(RectTransform& rect, Vector2 end, double seconds);
/// Animates the bar's value (ValueChanged is raised on every step that changes it).
TweenHandle TweenValue(ProgressBar& bar, float end, double seconds);

} // namespace Engine::UI
