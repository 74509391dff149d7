#pragma once

#include "engine/render/ScreenPoint.hpp"
#include "engine/runtime/Device.hpp"
#include "engine/runtime/Event.hpp"
#include "engine/runtime/Math.hpp"
#include "engine/runtime/RuntimeSystem.hpp"
#include "engine/ui/PointerEvents.hpp"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Engine {
class GameObject;
class Object;
}

namespace Engine::UI {

struct InputSettings {
    float dragThreshold = 10;  ///< distance that turns a press into a drag, in pixels at the reference resolution
    Vector2 referenceResolution{1080, 1920};
    float matchWidthOrHeight = 0;  ///< how the threshold scales with the screen, as a CanvasScaler would
};

/// Turns pointer samples (mouse, touch, scripted) into interface events at the start of every frame.
///
/// A press goes to the top-most element under it that catches the pointer (see RaycastTarget), or, when
/// none does, to the board surface (a PointerSurface without a RectTransform). Per pointer: Down; once it
/// has moved the drag threshold from where it went down, BeginDrag and Drag, then Drag on every move
/// (the element that took the press gets Up at that moment when the drag goes elsewhere); on release Up,
/// then Click when it never became a drag and is released over the same clickable element, or EndDrag.
/// Each event goes to the first object, the element hit or one of its parents, with a handler accepting its
/// kind, and there to every handler of that object that accepts it (a button and its click sound both hear
/// the click).
///
/// Key presses (platform and injected) raise KeyDown at the start of the frame too, after the frame's
/// pointer samples, each with its press name (see Render::KeyName: "Escape", "Ctrl+Q").
class InputSystem : public RuntimeSystem {
public:
    static constexpr int kMousePointer = -1;

    explicit InputSystem(InputSettings settings = {});

    void BeginFrame(Runtime& runtime) override;

    // Scripted input: queued, then handled at the start of the next frame exactly like platform input.
    void InjectPointerDown(Render::ScreenPoint position, int pointerId = kMousePointer);
    void InjectPointerMove(Render::ScreenPoint position, int pointerId = kMousePointer);
    void InjectPointerUp(Render::ScreenPoint position, int pointerId = kMousePointer);
    void InjectScroll(Render::ScreenPoint position, float notches);
    /// Down and up at one point.
    void InjectClick(Render::ScreenPoint position, int pointerId = kMousePointer);
    /// Down at `from`, `steps` moves along the straight line to `to`, up at `to`.
    void InjectDrag(Render::ScreenPoint from, Render::ScreenPoint to, int steps = 8, int pointerId = kMousePointer);
    /// A key press by its press name, as the platform would report it.
    void InjectKeyDown(std::string name);

    /// A handler that raises is reported on the console and the other presses still go out.
    Event<const std::string&> KeyDown;

    float DragThresholdPixels(const ScreenInfo& screen) const;
    bool IsPointerDown(int pointerId) const { return _pointers.count(pointerId) != 0; }
    /// The top-most interface object catching the pointer at the point, or nullptr.
    GameObject* ObjectUnder(Runtime& runtime, Render::ScreenPoint point) const;

private:
    struct Target {
        std::weak_ptr<Object> owner;
        PointerHandler* handler = nullptr;
        /// Further handlers of the same object that accept the event too, in component order.
        std::vector<std::pair<std::weak_ptr<Object>, PointerHandler*>> alongside;
        bool Valid() const;
        bool Same(const Target& other) const { return handler == other.handler && Valid(); }
    };
    struct Pointer {
        Render::ScreenPoint pressPosition;
        Render::ScreenPoint position;
        bool dragging = false;
        Target press;
        Target click;
        Target drag;
    };

    void Handle(Runtime& runtime, const Render::PointerSample& sample);
    void Down(Runtime& runtime, int id, Render::ScreenPoint position);
    void Move(Runtime& runtime, int id, Render::ScreenPoint position);
    void Up(Runtime& runtime, int id, Render::ScreenPoint position);
    void Scroll(Runtime& runtime, Render::ScreenPoint position, float notches);
    void RaiseKeyDown(const std::string& name);
    Target Resolve(Runtime& runtime, GameObject* hit, PointerEventKind kind) const;
    void Send(const Target& target, PointerEventKind kind, const PointerEventData& data);

    InputSettings _settings;
    std::vector<Render::PointerSample> _queue;
    std::vector<std::string> _keyQueue;
    std::map<int, Pointer> _pointers;
};

} // namespace Engine::UI
