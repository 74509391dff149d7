/*
 * Reduces the raw events of the object's PointerSurface to one start, its moves and one stop for a
 * single pointer. Awake subscribes handlers for both ways of starting a drag, and the mode flag
 * lets only one start and stop pair through. `_followed` ties them together: Begin sets it, Move
 * and End compare against it, and End clears it.
 */
#include "game/level/DragListener.hpp"

#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/TemplateFields.hpp"
#include "engine/ui/PointerSurface.hpp"

using Engine::UI::PointerEventData;

void DragListener::Deserialize(const Engine::TemplateFields& fields)
{
    fields.Read("_ForcePointerDownDragStart", _ForcePointerDownDragStart);
}

void DragListener::Awake()
{
    auto* surface = GetGameObject().GetComponent<Engine::UI::PointerSurface>();
    if (surface == nullptr) {
        surface = &GetGameObject().AddComponent<Engine::UI::PointerSurface>();
    }
    // Dropping earlier subscriptions first keeps a repeated Awake from reporting each event twice.
    _surface.Clear();
    // The mode is read when an event comes, not here, so that every handler is in place whatever it is.
    _surface += surface->PointerDown.Subscribe([this](const PointerEventData& data) {
        if (_ForcePointerDownDragStart) {
            Begin(data);
        }
    });
    _surface += surface->BeginDrag.Subscribe([this](const PointerEventData& data) {
        if (!_ForcePointerDownDragStart) {
            Begin(data);
        }
    });
    _surface += surface->Drag.Subscribe([this](const PointerEventData& data) { Move(data); });
    _surface += surface->EndDrag.Subscribe([this](const PointerEventData& data) {
        if (!_ForcePointerDownDragStart) {
            End(data);
        }
    });
    _surface += surface->PointerUp.Subscribe([this](const PointerEventData& data) {
        if (_ForcePointerDownDragStart) {
            End(data);
        }
    });
}

void DragListener::Begin(const PointerEventData& data)
{
    if (_followed) {
        return;
    }
    _followed = data.pointerId;
    OnStartDragGraphic.Raise(data.position);
}

void DragListener::Move(const PointerEventData& data)
{
    // An empty `_followed` equals no id, so moves before a start or after a stop are dropped too.
    if (_followed == data.pointerId) {
        OnPointerUnderGraphic.Raise(data.position);
    }
}

void DragListener::End(const PointerEventData& data)
{
    if (_followed != data.pointerId) {
        return;
    }
    // Cleared before the event is raised, so a handler already finds FollowedPointer() empty.
    _followed.reset();
    OnStopDragGraphic.Raise(data.position);
}
