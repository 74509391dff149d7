#pragma once

#include "engine/runtime/Math.hpp"
#include "engine/runtime/Tween.hpp"

namespace Engine {
class Component;
class Transform;
}

namespace Engine::Render {

class SpriteRenderer;

// Tweens of the world's drawing and placement. Each starts from the current value when it first moves and
// is linked to the object it changes, so it dies with that object.

/// Fades any graphic component with an opacity (sprite renderer, image, label: an AlphaTarget). Raises
/// std::invalid_argument for a component that has none.
TweenHandle TweenAlpha(Component& graphic, float endAlpha, double seconds);
TweenHandle TweenColor(SpriteRenderer& sprite, Color end, double seconds);
/// Animates the drawn size in world units (from the current Size()).
TweenHandle TweenSize(SpriteRenderer& sprite, Vector2 end, double seconds);

TweenHandle TweenLocalScale(Transform& transform, Vector3 end, double seconds);
TweenHandle TweenPosition(Transform& transform, Vector3 endWorld, double seconds);
TweenHandle TweenLocalPosition(Transform& transform, Vector3 end, double seconds);
TweenHandle TweenLocalRotation(Transform& transform, float endDegrees, double seconds);

} // namespace Engine::Render
