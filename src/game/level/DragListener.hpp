#pragma once

#include "engine/render/ScreenPoint.hpp"
#include "engine/runtime/Component.hpp"
#include "engine/runtime/Event.hpp"
#include "engine/ui/PointerEvents.hpp"

#include <optional>

/// Reports one pointer's drag over the board: its screen position (pixels, y up) when the drag starts, on
/// every move and when it ends. It listens to the PointerSurface on its own object and adds one when there is
/// none; without a RectTransform that surface is the board surface, which receives what no interface element
/// catches.
///
/// One pointer at a time: while a pointer is followed, the starts, moves and ends of every other pointer are
/// ignored, so a second finger can neither start a second drag nor end the first.
///
/// Template fields ("DragListener"): "_ForcePointerDownDragStart" (bool, default false). False: a drag starts
/// when the engine recognises one (the pointer has moved the drag threshold) and stops when it ends. True: it
/// starts when the pointer goes down and stops when it goes up. Moves are reported once the engine sees a drag.
class DragListener : public Engine::Component {
public:
    using ScreenPoint = Engine::Render::ScreenPoint;

    Engine::Event<ScreenPoint> OnStartDragGraphic;
    Engine::Event<ScreenPoint> OnPointerUnderGraphic;
    Engine::Event<ScreenPoint> OnStopDragGraphic;

    void Deserialize(const Engine::TemplateFields& fields) override;
    void Awake() override;

    bool ForcePointerDownDragStart() const { return _ForcePointerDownDragStart; }
    /// The id of the pointer whose drag is being reported, if any.
    std::optional<int> FollowedPointer() const { return _followed; }

private:
    void Begin(const Engine::UI::PointerEventData& data);
    void Move(const Engine::UI::PointerEventData& data);
    void End(const Engine::UI::PointerEventData& data);

    bool _ForcePointerDownDragStart = false;
    std::optional<int> _followed;
    Engine::SubscriptionSet _surface;
};
