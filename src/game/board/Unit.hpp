#pragma once

#include "engine/animation/Animator.hpp"
#include "engine/runtime/Component.hpp"
#include "engine/runtime/Easing.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/Tween.hpp"
#include "game/board/LevelsConfigs.hpp"

#include <string>

namespace Engine {
class AlphaTarget;
}

/// A zombie or a human on the board, made from a unit skin's template. Its grid point is its configured one;
/// only the view is moved, mirrored and shown or hidden.
///
/// Template fields: "_view" (path of the visible part), "_happy" and "_sad" (paths of the two indicator
/// pictures; their objects carry a component with an opacity), "_animation" (path of the body's Animator; the
/// sprites on its object and below it are the body, so the indicators must not sit there), "_easeIndicator"
/// (an easing name, e.g. "OutBack"), "_winAnimation" and "_loseAnimation" (animation names; empty means no
/// body at the end).
class Unit : public Engine::Component {
public:
    void Deserialize(const Engine::TemplateFields& fields) override;

    /// Places the unit on its grid point, mirrors its view at random when asked, keeps the record, flashes the
    /// sad indicator once and starts the body animation at a random time so that units do not move in step.
    void Init(const ::UnitConfig& unitConfig, const std::string& unitSkinId, bool zombie, bool rotateRandom);

    /// Flashes the happy or the sad indicator for about a second. A flash still running on either indicator is
    /// completed at once, without its fade-out.
    void SetIndicatorState(bool happy);

    /// End of the level: the win or lose body animation, or no body when that animation's name is empty.
    void SetState(bool isHappy);

    void Show();
    void Hide();

    const ::UnitConfig& UnitConfig() const { return _unitConfig; }
    const std::string& UnitSkinId() const { return _unitSkinId; }
    bool Zombie() const { return _zombie; }

    Engine::ObjectRef _view;
    Engine::TweenHandle happyRendBlindTween;
    Engine::TweenHandle sadRendBlindTween;

private:
    Engine::TweenHandle Fade(const Engine::ObjectRef& indicator, float to, double duration);
    static void CompleteWithoutFollowUp(Engine::TweenHandle& handle);
    void Flash(const Engine::ObjectRef& shown, Engine::TweenHandle& shownHandle, const Engine::ObjectRef& hidden,
               Engine::TweenHandle& hiddenHandle);

    Engine::ObjectRef _happy;
    Engine::ObjectRef _sad;
    Engine::Ref<Engine::Animation::Animator> _animation;
    std::string _winAnimation;
    std::string _loseAnimation;
    Engine::Ease _easeIndicator = Engine::DefaultEase;
    ::UnitConfig _unitConfig;
    std::string _unitSkinId;
    bool _zombie = false;
};
