/*
 * Places a unit on the board and runs its body animation and indicator flashes. Init positions the
 * unit, keeps its record and plays a first sad flash through SetIndicatorState. A flash is two
 * tweens in a row: Flash starts the fade-in, and its completion callback puts the fade-out into
 * the same handle. The two tween handles are the shared state: clearing one tells the callback not
 * to go on.
 */
#include "game/board/Unit.hpp"

#include "engine/render/SpriteRenderer.hpp"
#include "engine/runtime/AlphaTarget.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/runtime/TemplateFields.hpp"
#include "game/board/Utils.hpp"

#include <array>
#include <string_view>
#include <utility>

namespace {

constexpr double FadeInSeconds = 0.5;
constexpr double FadeOutSeconds = 0.5;
constexpr double QuickHideSeconds = 0.01;

// Covers the object and all its descendants. The sprites are switched off rather than the objects,
// so the animator's object stays active.
void SetRenderersEnabled(Engine::GameObject& object, bool enabled)
{
    for (const auto& component : object.Components()) {
        if (auto* sprite = dynamic_cast<Engine::Render::SpriteRenderer*>(component.get())) {
            sprite->SetEnabled(enabled);
        }
    }
    for (const auto& child : object.Children()) {
        SetRenderersEnabled(*child, enabled);
    }
}

// Null both when the object is gone and when it carries no AlphaTarget.
Engine::AlphaTarget* AlphaOf(const Engine::ObjectRef& object)
{
    Engine::GameObject* o = object.Get();
    return o != nullptr ? o->GetComponent<Engine::AlphaTarget>() : nullptr;
}

} // namespace

void Unit::Deserialize(const Engine::TemplateFields& fields)
{
    _view = fields.Object("_view");
    _happy = fields.Object("_happy");
    _sad = fields.Object("_sad");
    _animation = fields.ComponentAt<Engine::Animation::Animator>("_animation");
    fields.Read("_winAnimation", _winAnimation);
    fields.Read("_loseAnimation", _loseAnimation);
    std::string ease;
    fields.Read("_easeIndicator", ease);
    // A name that cannot be parsed leaves the easing as it was, and is reported only when it is
    // not empty.
    if (auto parsed = Engine::EaseFromName(ease)) {
        _easeIndicator = *parsed;
    } else if (!ease.empty()) {
        fields.Report("_easeIndicator", "unknown easing \"" + ease + "\"");
    }
}

void Unit::Init(const ::UnitConfig& unitConfig, const std::string& unitSkinId, bool zombie, bool rotateRandom)
{
    const Engine::Vector3 position = Utils::ConvertGridPositionToWorldPosition(unitConfig.X, unitConfig.Y);
    GetTransform().SetPosition(position);
    if (Engine::GameObject* view = _view.Get()) {
        view->GetTransform().SetPosition(Utils::CorrectPerspectiveForObjectWorldPosition(position));
        if (rotateRandom && GetRuntime().GetRandom().Value() > 0.5f) {
            Engine::Vector3 scale = view->GetTransform().LocalScale();
            // Negating x mirrors the view and keeps its size: (2, 2, 1) becomes (-2, 2, 1). It
            // works on the current scale, so a second Init can turn the view back.
            scale.x = -scale.x;
            view->GetTransform().SetLocalScale(scale);
        }
    }
    _unitConfig = unitConfig;
    _unitSkinId = unitSkinId;
    _zombie = zombie;
    SetIndicatorState(false);
    if (Engine::Animation::Animator* animator = _animation.Get()) {
        if (const Engine::Animation::AnimationClip* clip = animator->CurrentAnimation()) {
            animator->SetPlaybackTime(GetRuntime().GetRandom().Range(clip->Start(), clip->End()));
        }
    }
}

void Unit::SetState(bool isHappy)
{
    Engine::Animation::Animator* animator = _animation.Get();
    if (animator == nullptr) {
        return;
    }
    const std::string& name = isHappy ? _winAnimation : _loseAnimation;
    // Also switches the sprites on again for a named animation, so a body hidden by an earlier
    // call returns.
    SetRenderersEnabled(animator->GetGameObject(), !name.empty());
    if (!name.empty()) {
        animator->SetAnimation(name);
    }
}

void Unit::SetIndicatorState(bool happy)
{
    // Both handles are about to be overwritten, after which an unfinished tween could no longer be
    // completed through them.
    CompleteWithoutFollowUp(happyRendBlindTween);
    CompleteWithoutFollowUp(sadRendBlindTween);
    if (happy) {
        Flash(_happy, happyRendBlindTween, _sad, sadRendBlindTween);
    } else {
        Flash(_sad, sadRendBlindTween, _happy, happyRendBlindTween);
    }
}

void Unit::Show()
{
    if (Engine::GameObject* view = _view.Get()) {
        view->SetActive(true);
    }
}

void Unit::Hide()
{
    if (Engine::GameObject* view = _view.Get()) {
        view->SetActive(false);
    }
}

void Unit::CompleteWithoutFollowUp(Engine::TweenHandle& handle)
{
    // The handle is cleared first: a fade-in's completion only starts its fade-out while its handle is set.
    Engine::TweenHandle running = std::exchange(handle, nullptr);
    if (running && running->IsActive()) {
        running->Complete();
    }
}

void Unit::Flash(const Engine::ObjectRef& shown, Engine::TweenHandle& shownHandle, const Engine::ObjectRef& hidden,
                 Engine::TweenHandle& hiddenHandle)
{
    // For a happy flash the sad picture drops to 0 within 0.01 seconds, while the happy one rises
    // to 1 over 0.5 seconds and then falls over another 0.5.
    hiddenHandle = Fade(hidden, 0, QuickHideSeconds);
    shownHandle = Fade(shown, 1, FadeInSeconds);
    if (!shownHandle) {
        return;
    }
    shownHandle->SetEase(_easeIndicator);
    // Points at the member handle itself, not at a copy: the callback must see whether it has been
    // cleared, and must store the fade-out where the next flash will find it.
    Engine::TweenHandle* handle = &shownHandle;
    auto self = weak_from_this();
    shownHandle->OnComplete([this, self, handle, shown] {
        // The lifetime check comes first because the handle lies inside this unit and cannot be
        // read once the unit is gone.
        if (self.expired() || !*handle) {
            return;
        }
        *handle = Fade(shown, 0, FadeOutSeconds);
    });
}

Engine::TweenHandle Unit::Fade(const Engine::ObjectRef& indicator, float to, double duration)
{
    if (AlphaOf(indicator) == nullptr) {
        return nullptr;
    }
    Engine::TweenHandle tween = GetRuntime().Tweens().To<float>(
        [indicator] {
            // Looked up again on each call, since the indicator can disappear while the tween
            // runs; it then reads as 0 and writes do nothing.
            Engine::AlphaTarget* target = AlphaOf(indicator);
            return target != nullptr ? target->Alpha() : 0.0f;
        },
        [indicator](float alpha) {
            if (Engine::AlphaTarget* target = AlphaOf(indicator)) {
                target->SetAlpha(alpha);
            }
        },
        to, duration);
    // A weak reference, so the tween does not keep the unit alive.
    tween->SetLink(weak_from_this());
    return tween;
}
