#pragma once

#include "engine/render/ScreenPoint.hpp"
#include "engine/runtime/Math.hpp"

namespace Engine::UI {

enum class PointerEventKind { Down, Up, Click, BeginDrag, Drag, EndDrag, Scroll };

struct PointerEventData {
    int pointerId = -1;                 ///< -1 for the mouse, 0.. for touches
    Render::ScreenPoint position;       ///< where the pointer is now (screen pixels, y up)
    Render::ScreenPoint pressPosition;  ///< where it went down
    Vector2 delta;                      ///< movement since the previous event of this pointer, in pixels
    float scrollDelta = 0;              ///< wheel notches (Scroll), positive away from the user
};

/// A component that takes pointer events. An event goes to the first component, on the element hit or on
/// its parents upwards, that accepts its kind; drags go to the one that accepts BeginDrag (which then gets
/// Drag and EndDrag too).
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual bool AcceptsPointer(PointerEventKind kind) const = 0;
    virtual void OnPointer(PointerEventKind kind, const PointerEventData& data) = 0;
};

/// A component that makes its element catch the pointer: the top-most such element under a pointer is the
/// one hit, and what lies below it receives nothing.
class RaycastTarget {
public:
    virtual ~RaycastTarget() = default;
    virtual bool IsRaycastTarget() const = 0;
};

} // namespace Engine::UI
