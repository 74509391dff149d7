#pragma once

#include "engine/animation/Animator.hpp"
#include "engine/runtime/Component.hpp"
#include "engine/runtime/Event.hpp"
#include "engine/runtime/GameObject.hpp"
#include "game/board/LevelsConfigs.hpp"
#include "game/board/Unit.hpp"

#include <string>

/// A bush hiding a unit until the bushes open; made from a bush skin's template.
///
/// Template fields: "_visual" (path of the bush picture) and "_discoverAnimation" (path of the opening
/// animation's Animator, on an object that is inactive until the bush opens; its current animation is the
/// opening one and must raise at least one event).
class UnitInBush : public Engine::Component {
public:
    void Deserialize(const Engine::TemplateFields& fields) override;

    /// Places the bush on the hidden unit's grid point and keeps the hidden unit, which shares the record.
    void Init(const ::UnitConfig& unitConfig, const std::string& unitSkinId, Unit* hiddenUnit);

    /// Plays the opening animation; at its first event (and any later one) the bush picture goes and the
    /// hidden unit shows; when it completes, its object is switched off again.
    void Discover();

    const ::UnitConfig& UnitConfig() const { return _unitConfig; }
    const std::string& UnitSkinId() const { return _unitSkinId; }
    /// The unit inside; null when the bush was made without one (or it is gone).
    Unit* HiddenUnit() const { return _hiddenUnit.Get(); }

private:
    Engine::ObjectRef _visual;
    Engine::Ref<Engine::Animation::Animator> _discoverAnimation;
    Engine::HandlerId _eventHandler = 0;
    Engine::HandlerId _completedHandler = 0;
    ::UnitConfig _unitConfig;
    std::string _unitSkinId;
    Engine::Ref<Unit> _hiddenUnit;
};
