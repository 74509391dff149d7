#pragma once

#include "engine/runtime/Component.hpp"
#include "engine/ui/PointerEvents.hpp"

namespace Engine::UI {

/// Catches every pointer event over its rectangle and draws nothing: while it is shown, neither the elements
/// below it nor the board surface receive anything there.
///
/// Template fields ("InputBlocker"): none (the rectangle comes from the object's RectTransform).
class InputBlocker : public Component, public RaycastTarget {
public:
    void Awake() override;
    bool IsRaycastTarget() const override { return true; }
};

} // namespace Engine::UI
