/*
 * Passes each pointer event it receives on to the matching public event, so listeners subscribe
 * without writing a handler.
 */
#include "engine/ui/PointerSurface.hpp"

#include "engine/ui/RectTransform.hpp"
#include "engine/runtime/GameObject.hpp"

namespace Engine::UI {

// Looked up on each call, so it follows the object's current components.
bool PointerSurface::IsBoardSurface() const { return GetGameObject().GetComponent<RectTransform>() == nullptr; }

void PointerSurface::OnPointer(PointerEventKind kind, const PointerEventData& data)
{
    switch (kind) {
    case PointerEventKind::Down:
        PointerDown.Raise(data);
        break;
    case PointerEventKind::Up:
        PointerUp.Raise(data);
        break;
    case PointerEventKind::Click:
        Click.Raise(data);
        break;
    case PointerEventKind::BeginDrag:
        BeginDrag.Raise(data);
        break;
    case PointerEventKind::Drag:
        Drag.Raise(data);
        break;
    case PointerEventKind::EndDrag:
        EndDrag.Raise(data);
        break;
    // AcceptsPointer refuses this kind, so there is no event to raise for it.
    case PointerEventKind::Scroll:
        break;
    }
}

} // namespace Engine::UI
