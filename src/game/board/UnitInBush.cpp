/*
 * Places a bush on a grid point and reveals the unit hidden in it on demand. Init positions the
 * bush and keeps a reference to the unit. Discover only starts the opening animation; the rest
 * happens in the animator's callbacks, where an animation event swaps the bush for the unit and
 * completion switches the animation's object off.
 */
#include "game/board/UnitInBush.hpp"

#include "engine/runtime/TemplateFields.hpp"
#include "game/board/Utils.hpp"

namespace {

// The opening animation sits just below the bush so that it is drawn behind it.
constexpr float DiscoverAnimationDrop = 0.01f;

} // namespace

void UnitInBush::Deserialize(const Engine::TemplateFields& fields)
{
    _visual = fields.Object("_visual");
    _discoverAnimation = fields.ComponentAt<Engine::Animation::Animator>("_discoverAnimation");
}

void UnitInBush::Init(const ::UnitConfig& unitConfig, const std::string& unitSkinId, Unit* hiddenUnit)
{
    const Engine::Vector3 position = Utils::ConvertGridPositionToWorldPosition(unitConfig.X, unitConfig.Y);
    GetTransform().SetPosition(position);
    if (Engine::GameObject* visual = _visual.Get()) {
        visual->GetTransform().SetPosition(Utils::CorrectPerspectiveForObjectWorldPosition(position));
        if (Engine::Animation::Animator* animation = _discoverAnimation.Get()) {
            // Read after the perspective correction has moved the visual, so the animation follows
            // the corrected height: a local y of 0.3 puts it at 0.29.
            const float y = visual->GetTransform().LocalPosition().y;
            animation->GetTransform().SetLocalPosition({0, y - DiscoverAnimationDrop, 0});
        }
    }
    _unitConfig = unitConfig;
    _unitSkinId = unitSkinId;
    // Without a unit the reference stays empty, and the event then only hides the bush.
    _hiddenUnit = hiddenUnit != nullptr ? Engine::RefTo(*hiddenUnit) : Engine::Ref<Unit>();
}

void UnitInBush::Discover()
{
    Engine::Animation::Animator* animator = _discoverAnimation.Get();
    if (animator == nullptr) {
        return;
    }
    animator->GetGameObject().SetActive(true);
    if (const Engine::Animation::AnimationClip* clip = animator->CurrentAnimation()) {
        animator->SetAnimation(clip->name);
    }
    // Zero means that no handlers are registered yet. Without this check each further Discover
    // would add another pair.
    if (_eventHandler != 0) {
        return;
    }
    // The animator lives below this bush, so the handlers can never outlive it; the weak reference covers a
    // bush destroyed while its animation still runs.
    std::weak_ptr<Engine::Object> self = weak_from_this();
    using Engine::Animation::AnimationEvent;
    // The event's name is not looked at, so whichever event the animation raises reveals the unit;
    // further events repeat the same two calls.
    _eventHandler = animator->EventRaised.Add([this, self](const std::string&, const AnimationEvent&) {
        if (self.expired()) {
            return;
        }
        if (Engine::GameObject* visual = _visual.Get()) {
            visual->SetActive(false);
        }
        if (Unit* hidden = _hiddenUnit.Get()) {
            hidden->Show();
        }
    });
    _completedHandler = animator->Completed.Add([this, self](const std::string&) {
        if (self.expired()) {
            return;
        }
        // Fetched through the reference again, so an animator that is gone by then is skipped.
        if (Engine::Animation::Animator* done = _discoverAnimation.Get()) {
            done->GetGameObject().SetActive(false);
        }
    });
}
