/*
 * Builds tweens that move one property of an interface object to an end value. Each function gives
 * Make a getter and a setter; Make binds them to the owner, hands them to the runtime's tweens and
 * links the result to the owner. The setters are the objects' ordinary ones, so their effects,
 * such as a bar's ValueChanged, occur along the way.
 */
#include "engine/ui/UITweens.hpp"

#include "engine/ui/Graphic.hpp"
#include "engine/ui/ProgressBar.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/runtime/Runtime.hpp"

namespace Engine::UI {

namespace {

template <class T, class Owner, class Get, class Set>
TweenHandle Make(Owner& owner, Get get, Set set, T end, double seconds)
{
    auto tween = owner.GetRuntime().Tweens().template To<T>([&owner, get] { return get(owner); },
                                                            [&owner, set](T value) { set(owner, value); }, end, seconds);
    // The functions above hold the owner by plain reference. The link gets a weak pointer, which
    // ties the tween to the owner without keeping it alive.
    tween->SetLink(owner.weak_from_this());
    return tween;
}

} // namespace

TweenHandle TweenColor(Graphic& graphic, Color end, double seconds)
{
    return Make<Color>(graphic, [](Graphic& g) { return g.GetColor(); }, [](Graphic& g, Color c) { g.SetColor(c); },
                       end, seconds);
}

TweenHandle TweenAnchoredPosition(RectTransform& rect, Vector2 end, double seconds)
{
    return Make<Vector2>(rect, [](RectTransform& r) { return r.AnchoredPosition(); },
                         [](RectTransform& r, Vector2 p) { r.SetAnchoredPosition(p); }, end, seconds);
}

TweenHandle TweenAnchoredPositionX(RectTransform& rect, float end, double seconds)
{
    // The setter reads y afresh each time, so an X and a Y tween can run on one rectangle
    // together; a tween of the whole position would overwrite both.
    return Make<float>(rect, [](RectTransform& r) { return r.AnchoredPosition().x; },
                       [](RectTransform& r, float x) { r.SetAnchoredPosition({x, r.AnchoredPosition().y}); }, end,
                       seconds);
}

TweenHandle TweenAnchoredPositionY(RectTransform& rect, float end, double seconds)
{
    return Make<float>(rect, [](RectTransform& r) { return r.AnchoredPosition().y; },
                       [](RectTransform& r, float y) { r.SetAnchoredPosition({r.AnchoredPosition().x, y}); }, end,
                       seconds);
}

TweenHandle TweenSizeDelta(RectTransform& rect, Vector2 end, double seconds)
{
    return Make<Vector2>(rect, [](RectTransform& r) { return r.SizeDelta(); },
                         [](RectTransform& r, Vector2 s) { r.SetSizeDelta(s); }, end, seconds);
}

// SetValue clamps each step: with an end of 1.5 the bar stays at 1 while the tweened number is
// above 1.
TweenHandle TweenValue(ProgressBar& bar, float end, double seconds)
{
    return Make<float>(bar, [](ProgressBar& b) { return b.Value(); }, [](ProgressBar& b, float v) { b.SetValue(v); },
                       end, seconds);
}

} // namespace Engine::UI
