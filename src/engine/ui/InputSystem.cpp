/*
 * Turns queued scripted input and the window's own input into pointer and key events. BeginFrame
 * empties both queues, then passes each sample to Down, Move, Up or Scroll. Down picks the targets
 * for press, click and drag once and stores them in _pointers under the pointer's id, so the later
 * events of that press go to handlers chosen when it began. Handlers may destroy objects, so a
 * target holds its owner weakly and Send checks it before delivering.
 */
#include "engine/ui/InputSystem.hpp"

#include "engine/render/Window.hpp"
#include "engine/ui/CanvasScaler.hpp"
#include "engine/ui/PointerSurface.hpp"
#include "engine/ui/UILayout.hpp"
#include "engine/runtime/Console.hpp"
#include "engine/runtime/Runtime.hpp"

#include <exception>

namespace Engine::UI {

namespace {

using Render::PointerSample;
using Render::ScreenPoint;

PointerSurface* BoardSurface(Runtime& runtime)
{
    for (PointerSurface* surface : runtime.FindObjectsOfType<PointerSurface>()) {
        if (surface->Enabled() && surface->IsBoardSurface()) {
            return surface;
        }
    }
    return nullptr;
}

// The layout is built anew for each query, so a hit reflects whatever earlier handlers of the same
// frame moved, showed or hid.
GameObject* HitObject(Runtime& runtime, ScreenPoint point)
{
    std::vector<UINode> nodes = BuildUILayout(runtime);
    const UINode* hit = RaycastUI(nodes, point);
    return hit != nullptr ? hit->object : nullptr;
}

} // namespace

// The handler is a raw pointer, so only the weak owner can tell whether it still exists. A
// component already marked for destruction counts as gone.
bool InputSystem::Target::Valid() const
{
    auto object = owner.lock();
    return handler != nullptr && object && !object->IsDestroyRequested();
}

InputSystem::InputSystem(InputSettings settings) : _settings(settings) {}

float InputSystem::DragThresholdPixels(const ScreenInfo& screen) const
{
    // The setting is in reference pixels and the scale turns it into screen pixels: at a scale of
    // 0.5 the default 10 becomes 5.
    return _settings.dragThreshold *
           CanvasScaler::ScaleFor(screen.width, screen.height, _settings.referenceResolution, _settings.matchWidthOrHeight);
}

void InputSystem::InjectPointerDown(ScreenPoint position, int pointerId)
{
    _queue.push_back({PointerSample::Kind::Down, pointerId, position, 0});
}

void InputSystem::InjectPointerMove(ScreenPoint position, int pointerId)
{
    _queue.push_back({PointerSample::Kind::Move, pointerId, position, 0});
}

void InputSystem::InjectPointerUp(ScreenPoint position, int pointerId)
{
    _queue.push_back({PointerSample::Kind::Up, pointerId, position, 0});
}

void InputSystem::InjectScroll(ScreenPoint position, float notches)
{
    _queue.push_back({PointerSample::Kind::Scroll, kMousePointer, position, notches});
}

void InputSystem::InjectClick(ScreenPoint position, int pointerId)
{
    // Both samples are handled in the same frame with no move between them, so the press cannot
    // turn into a drag.
    InjectPointerDown(position, pointerId);
    InjectPointerUp(position, pointerId);
}

void InputSystem::InjectDrag(ScreenPoint from, ScreenPoint to, int steps, int pointerId)
{
    InjectPointerDown(from, pointerId);
    // At least one step, which avoids a division by zero and guarantees a move before the release.
    steps = std::max(steps, 1);
    for (int i = 1; i <= steps; ++i) {
        // Starts at i = 1 because the press already covers `from`: from x = 0 to 80 in 8 steps,
        // the moves go to 10, 20 and so on up to 80.
        float t = static_cast<float>(i) / static_cast<float>(steps);
        InjectPointerMove({Lerp(from.x, to.x, t), Lerp(from.y, to.y, t)}, pointerId);
    }
    InjectPointerUp(to, pointerId);
}

void InputSystem::InjectKeyDown(std::string name) { _keyQueue.push_back(std::move(name)); }

GameObject* InputSystem::ObjectUnder(Runtime& runtime, ScreenPoint point) const { return HitObject(runtime, point); }

void InputSystem::BeginFrame(Runtime& runtime)
{
    // Swapping leaves the member queues empty before any handler runs. Input injected by a handler
    // therefore waits for the next frame instead of growing a list that is being walked.
    std::vector<PointerSample> samples;
    samples.swap(_queue);
    std::vector<std::string> keys;
    keys.swap(_keyQueue);
    // Platform input goes behind the scripted input; without a window the scripted input still
    // works alone.
    if (auto* window = runtime.GetSystem<Render::Window>()) {
        for (const PointerSample& sample : window->TakePointerSamples()) {
            samples.push_back(sample);
        }
        for (std::string& key : window->TakeKeyPresses()) {
            keys.push_back(std::move(key));
        }
    }
    for (const PointerSample& sample : samples) {
        Handle(runtime, sample);
    }
    for (const std::string& key : keys) {
        RaiseKeyDown(key);
    }
}

void InputSystem::RaiseKeyDown(const std::string& name)
{
    // Catching here, per key, lets the remaining key presses of the frame go out.
    try {
        KeyDown.Raise(name);
    } catch (const std::exception& error) {
        Console::LogException("a key handler raised on " + name + ": " + error.what());
    } catch (...) {
        Console::LogException("a key handler raised an unknown error on " + name);
    }
}

void InputSystem::Handle(Runtime& runtime, const PointerSample& sample)
{
    switch (sample.kind) {
    case PointerSample::Kind::Down:
        Down(runtime, sample.pointerId, sample.position);
        break;
    case PointerSample::Kind::Move:
        Move(runtime, sample.pointerId, sample.position);
        break;
    case PointerSample::Kind::Up:
        Up(runtime, sample.pointerId, sample.position);
        break;
    case PointerSample::Kind::Scroll:
        Scroll(runtime, sample.position, sample.scroll);
        break;
    }
}

// Walks from the hit object up through its parents and stops at the first object with an enabled
// handler for the kind. The board surface is considered only when nothing was hit: an element that
// catches the pointer but has no taker yields an empty target, which Send ignores.
InputSystem::Target InputSystem::Resolve(Runtime& runtime, GameObject* hit, PointerEventKind kind) const
{
    if (hit == nullptr) {
        PointerSurface* board = BoardSurface(runtime);
        if (board != nullptr && board->AcceptsPointer(kind)) {
            return {board->weak_from_this(), board};
        }
        return {};
    }
    for (GameObject* object = hit; object != nullptr; object = object->Parent()) {
        Target target;
        for (const auto& component : object->Components()) {
            auto* handler = dynamic_cast<PointerHandler*>(component.get());
            if (handler == nullptr || !component->Enabled() || component->IsDestroyRequested() ||
                !handler->AcceptsPointer(kind)) {
                continue;
            }
            // The first accepting component becomes the main handler, the one that Same compares;
            // the others only receive the event with it.
            if (target.handler == nullptr) {
                target.owner = component->weak_from_this();
                target.handler = handler;
            } else {
                target.alongside.emplace_back(component->weak_from_this(), handler);
            }
        }
        if (target.handler != nullptr) {
            return target;
        }
    }
    return {};
}

void InputSystem::Send(const Target& target, PointerEventKind kind, const PointerEventData& data)
{
    if (!target.Valid()) {
        return;
    }
    // Each delivery has its own catch, so one failing handler does not keep the event from those
    // alongside it.
    auto deliver = [&](PointerHandler* handler) {
        try {
            handler->OnPointer(kind, data);
        } catch (const std::exception& error) {
            Console::LogException(std::string("a pointer handler raised: ") + error.what());
        } catch (...) {
            Console::LogException("a pointer handler raised an unknown error");
        }
    };
    deliver(target.handler);
    for (const auto& [owner, handler] : target.alongside) {
        auto object = owner.lock();
        // Checked again right before each delivery, since a handler called a moment ago may have
        // destroyed this one.
        if (object && !object->IsDestroyRequested()) {
            deliver(handler);
        }
    }
}

void InputSystem::Down(Runtime& runtime, int id, ScreenPoint position)
{
    if (auto it = _pointers.find(id); it != _pointers.end()) {
        // A release the platform never reported: finish that press where it was last seen.
        Up(runtime, id, it->second.position);
    }
    GameObject* hit = HitObject(runtime, position);
    Pointer pointer;
    pointer.pressPosition = position;
    pointer.position = position;
    // Resolved separately because different objects may take them: a child can accept the click
    // while its parent accepts the drag.
    pointer.press = Resolve(runtime, hit, PointerEventKind::Down);
    pointer.click = Resolve(runtime, hit, PointerEventKind::Click);
    pointer.drag = Resolve(runtime, hit, PointerEventKind::BeginDrag);
    // Copied before the pointer is moved into the map. Storing it first means IsPointerDown is
    // already true when the Down handlers run.
    Target press = pointer.press;
    _pointers[id] = std::move(pointer);
    Send(press, PointerEventKind::Down, {id, position, position, {}, 0});
}

void InputSystem::Move(Runtime& runtime, int id, ScreenPoint position)
{
    auto it = _pointers.find(id);
    // Moves without a press, such as a mouse hovering, produce no events.
    if (it == _pointers.end()) {
        return;
    }
    Pointer& pointer = it->second;
    // The delta needs the previous position, so this must come before the position is updated.
    PointerEventData data{id, position, pointer.pressPosition, position - pointer.position, 0};
    pointer.position = position;
    if (!pointer.dragging) {
        // Measured from the press point, not from the last sample: with a threshold of 10, two
        // moves of 6 in one direction start a drag at 12.
        if ((position - pointer.pressPosition).Length() < DragThresholdPixels(runtime.GetDevice().Screen())) {
            return;
        }
        // Set even when nothing accepts the drag, so a press that has travelled this far no longer
        // clicks.
        pointer.dragging = true;
        Target drag = pointer.drag;
        // The press target is cleared before its early Up is sent, so the release does not send a
        // second one. When the drag has no taker or the same handler, the press keeps its Up for
        // the release.
        if (drag.Valid() && pointer.press.Valid() && !pointer.press.Same(drag)) {
            Target press = pointer.press;
            pointer.press = {};
            Send(press, PointerEventKind::Up, data);
        }
        Send(drag, PointerEventKind::BeginDrag, data);
    }
    Send(pointer.drag, PointerEventKind::Drag, data);
}

void InputSystem::Up(Runtime& runtime, int id, ScreenPoint position)
{
    auto it = _pointers.find(id);
    if (it == _pointers.end()) {
        return;
    }
    // A release at a new position counts as a move first, so a jump beyond the threshold ends as a
    // drag and not as a click. Handlers may run in that move, hence the second lookup.
    if (!(it->second.position == position)) {
        Move(runtime, id, position);
        it = _pointers.find(id);
        if (it == _pointers.end()) {
            return;
        }
    }
    // Taken out of the map before anything is sent, so the handlers of Up, Click and EndDrag
    // already see this pointer as released.
    Pointer pointer = std::move(it->second);
    _pointers.erase(it);
    PointerEventData data{id, position, pointer.pressPosition, {}, 0};
    Send(pointer.press, PointerEventKind::Up, data);
    if (!pointer.dragging && pointer.click.Valid()) {
        // Hit-tested after Up has been delivered, so a layout changed by that handler decides
        // whether the click still lands on the same target.
        Target releasedOn = Resolve(runtime, HitObject(runtime, position), PointerEventKind::Click);
        if (releasedOn.Same(pointer.click)) {
            Send(pointer.click, PointerEventKind::Click, data);
        }
    }
    if (pointer.dragging) {
        Send(pointer.drag, PointerEventKind::EndDrag, data);
    }
}

void InputSystem::Scroll(Runtime& runtime, ScreenPoint position, float notches)
{
    GameObject* hit = HitObject(runtime, position);
    // Scrolling needs no press, and over no element it is dropped.
    if (hit == nullptr) {
        return;
    }
    PointerEventData data{kMousePointer, position, position, {}, notches};
    Send(Resolve(runtime, hit, PointerEventKind::Scroll), PointerEventKind::Scroll, data);
}

} // namespace Engine::UI
