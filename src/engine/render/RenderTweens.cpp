/*
 * Builds tweens over properties of components and transforms by handing the runtime's tween
 * manager a getter, a setter, an end value and a duration. The lambdas hold a raw pointer or
 * reference to the animated object and outlive the call that made them. Each function therefore
 * links its tween to the owning object through a weak pointer before returning the handle.
 * Components link through themselves, transforms through their game object.
 */
#include "engine/render/RenderTweens.hpp"

#include "engine/render/SpriteRenderer.hpp"
#include "engine/runtime/AlphaTarget.hpp"
#include "engine/runtime/Runtime.hpp"

#include <stdexcept>

namespace Engine::Render {

namespace {

std::weak_ptr<Object> LinkOf(Transform& transform) { return transform.GetGameObject().weak_from_this(); }

TweenManager& TweensOf(Transform& transform) { return transform.GetGameObject().GetRuntime().Tweens(); }

} // namespace

TweenHandle TweenAlpha(Component& graphic, float endAlpha, double seconds)
{
    // The pointer form of the cast gives null on a mismatch instead of throwing std::bad_cast, so
    // the error below can name the component.
    auto* target = dynamic_cast<AlphaTarget*>(&graphic);
    if (target == nullptr) {
        throw std::invalid_argument("the component on " + graphic.Name() + " has no opacity to fade");
    }
    auto tween = graphic.GetRuntime().Tweens().To<float>([target] { return target->Alpha(); },
                                                         [target](float a) { target->SetAlpha(a); }, endAlpha, seconds);
    // The link goes to the component, because target points into that same object and dies with
    // it.
    tween->SetLink(graphic.weak_from_this());
    return tween;
}

TweenHandle TweenColor(SpriteRenderer& sprite, Color end, double seconds)
{
    auto tween = sprite.GetRuntime().Tweens().To<Color>([&sprite] { return sprite.GetColor(); },
                                                        [&sprite](Color c) { sprite.SetColor(c); }, end, seconds);
    tween->SetLink(sprite.weak_from_this());
    return tween;
}

TweenHandle TweenSize(SpriteRenderer& sprite, Vector2 end, double seconds)
{
    auto tween = sprite.GetRuntime().Tweens().To<Vector2>([&sprite] { return sprite.Size(); },
                                                          [&sprite](Vector2 s) { sprite.SetSize(s); }, end, seconds);
    tween->SetLink(sprite.weak_from_this());
    return tween;
}

TweenHandle TweenLocalScale(Transform& transform, Vector3 end, double seconds)
{
    auto tween = TweensOf(transform).To<Vector3>([&transform] { return transform.LocalScale(); },
                                                 [&transform](Vector3 s) { transform.SetLocalScale(s); }, end, seconds);
    tween->SetLink(LinkOf(transform));
    return tween;
}

// Start and end are both in world space. Pairing Position with SetLocalPosition here would make an
// object under a displaced parent jump.
TweenHandle TweenPosition(Transform& transform, Vector3 endWorld, double seconds)
{
    auto tween = TweensOf(transform).To<Vector3>([&transform] { return transform.Position(); },
                                                 [&transform](Vector3 p) { transform.SetPosition(p); }, endWorld, seconds);
    tween->SetLink(LinkOf(transform));
    return tween;
}

TweenHandle TweenLocalPosition(Transform& transform, Vector3 end, double seconds)
{
    auto tween = TweensOf(transform).To<Vector3>([&transform] { return transform.LocalPosition(); },
                                                 [&transform](Vector3 p) { transform.SetLocalPosition(p); }, end, seconds);
    tween->SetLink(LinkOf(transform));
    return tween;
}

// The angle is tweened as a plain number and nothing here wraps it: from 350, an end of 10 lies
// 340 degrees below, while 370 lies 20 above.
TweenHandle TweenLocalRotation(Transform& transform, float endDegrees, double seconds)
{
    auto tween = TweensOf(transform).To<float>([&transform] { return transform.LocalRotationZ(); },
                                               [&transform](float r) { transform.SetLocalRotationZ(r); }, endDegrees,
                                               seconds);
    tween->SetLink(LinkOf(transform));
    return tween;
}

} // namespace Engine::Render
