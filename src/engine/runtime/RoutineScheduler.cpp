/*
 * Steps coroutines through the phases of a frame. Each coroutine holds a stack of bodies,
 * innermost at the back, and one recorded wait; Advance runs the back body until it yields
 * something to wait for, and Update or RunEndOfFrame calls Advance again once that wait is over.
 * Stopping only marks a coroutine as done, and Compact releases the bodies later, when no step is
 * running. BeginFrame has to come before the phases of each frame, because waits are measured
 * against the frame number it stores.
 */
#include "engine/runtime/RoutineScheduler.hpp"

#include "engine/runtime/AsyncOperation.hpp"
#include "engine/runtime/Console.hpp"
#include "engine/runtime/Object.hpp"

#include <algorithm>
#include <exception>
#include <string>

namespace Engine {

namespace {

// Absorbs the rounding of repeated subtraction: taking 0.1 from 1.0 ten times in double leaves
// about 1.4e-16, which would otherwise cost one more frame.
constexpr double kTimeTolerance = 1e-7;

// Whether a pointer-kind wait is over. Unknown instruction types count as a one-frame wait.
bool ObjectSatisfied(const std::shared_ptr<Yieldable>& object)
{
    if (auto* custom = dynamic_cast<CustomYieldInstruction*>(object.get())) {
        return !custom->KeepWaiting();
    }
    if (auto* operation = dynamic_cast<AsyncOperation*>(object.get())) {
        return operation->IsDone();
    }
    if (auto* coroutine = dynamic_cast<Coroutine*>(object.get())) {
        return coroutine->IsDone();
    }
    return false;
}

bool IsKnownObject(const std::shared_ptr<Yieldable>& object)
{
    return dynamic_cast<CustomYieldInstruction*>(object.get()) != nullptr ||
           dynamic_cast<AsyncOperation*>(object.get()) != nullptr ||
           dynamic_cast<Coroutine*>(object.get()) != nullptr;
}

} // namespace

RoutineScheduler::~RoutineScheduler() = default;

std::shared_ptr<Coroutine> RoutineScheduler::Start(Routine routine, std::weak_ptr<Object> owner, bool hasOwner)
{
    auto coroutine = std::make_shared<Coroutine>();
    coroutine->_owner = std::move(owner);
    coroutine->_hasOwner = hasOwner;
    // An empty routine gives a handle that is already done and is not listed, so waiting on it
    // ends at once.
    if (!routine.Valid()) {
        coroutine->_done = true;
        return coroutine;
    }
    coroutine->_stack.push_back(std::move(routine));
    // Listed before its first step, so a StopAll called from inside that step reaches it too. If
    // it ends there, it stays listed, and counted by Count, until the next Compact.
    _running.push_back(coroutine);
    Advance(*coroutine);
    return coroutine;
}

void RoutineScheduler::Stop(const std::shared_ptr<Coroutine>& coroutine)
{
    if (coroutine) {
        Finish(*coroutine);
    }
}

void RoutineScheduler::StopAllOwnedBy(const Object* owner)
{
    for (auto& coroutine : _running) {
        if (coroutine->_hasOwner) {
            auto locked = coroutine->_owner.lock();
            // An expired owner matches as well, since its routines could take no further step
            // anyway.
            if (!locked || locked.get() == owner) {
                Finish(*coroutine);
            }
        }
    }
}

void RoutineScheduler::StopAll()
{
    for (auto& coroutine : _running) {
        Finish(*coroutine);
    }
}

void RoutineScheduler::BeginFrame(std::int64_t frame)
{
    _frame = frame;
    // The flag stays set from the end-of-frame phase up to here, so a routine started while the
    // frame is being wound up also counts as having missed that phase.
    _inEndOfFrame = false;
}

bool RoutineScheduler::OwnerGone(const Coroutine& coroutine) const
{
    // An empty weak pointer cannot tell "started without an owner" from "owner already freed",
    // hence the separate flag.
    if (!coroutine._hasOwner) {
        return false;
    }
    auto owner = coroutine._owner.lock();
    return !owner || owner->IsDestroyRequested();
}

void RoutineScheduler::Finish(Coroutine& coroutine)
{
    // The bodies are released in Compact, never here: Finish may run from inside one of them.
    coroutine._done = true;
    coroutine._object.reset();
}

void RoutineScheduler::Advance(Coroutine& coroutine)
{
    // A count and not a flag: a body may start another routine, whose first step then runs inside
    // this one. Compact holds back until the count is zero again.
    ++_executing;
    while (!coroutine._done) {
        if (OwnerGone(coroutine) || coroutine._stack.empty()) {
            Finish(coroutine);
            break;
        }
        Routine& body = coroutine._stack.back();
        bool suspended = false;
        // An error in a nested body ends the whole coroutine; it is logged and not passed on to
        // the outer body.
        try {
            suspended = body.MoveNext();
        } catch (const std::exception& error) {
            Console::LogException(std::string("routine stopped by an error: ") + error.what());
            Finish(coroutine);
            break;
        } catch (...) {
            Console::LogException("routine stopped by an unknown error");
            Finish(coroutine);
            break;
        }
        if (coroutine._done) {
            break;  // stopped from inside its own step
        }
        if (!suspended) {
            // The back body ended; the outer one goes on in this same step. Popping is safe: Advance never runs
            // inside a body of the coroutine it advances. The outermost body is released by Compact instead,
            // because Finish may have been reached from code that still refers to it.
            if (coroutine._stack.size() == 1) {
                Finish(coroutine);
                break;
            }
            coroutine._stack.pop_back();
            continue;
        }
        YieldValue& value = body.Current();
        coroutine._yieldFrame = _frame;
        switch (value.GetKind()) {
        case YieldValue::Kind::None:
            coroutine._wait = Coroutine::Wait::Frame;
            break;
        case YieldValue::Kind::Seconds:
            coroutine._wait = Coroutine::Wait::Seconds;
            coroutine._remaining = value.Seconds();
            break;
        case YieldValue::Kind::RealSeconds:
            coroutine._wait = Coroutine::Wait::RealSeconds;
            coroutine._remaining = value.Seconds();
            break;
        case YieldValue::Kind::EndOfFrame:
            coroutine._wait = Coroutine::Wait::EndOfFrame;
            // Yielded during the end-of-frame phase itself: wait for the next frame's.
            coroutine._remaining = _inEndOfFrame ? 1.0 : 0.0;
            break;
        case YieldValue::Kind::Nested: {
            Routine nested = value.TakeNested();
            // push_back may relocate the stack and leave `body` dangling, so the loop goes round
            // and fetches the new back body, which runs to its first yield within this step.
            coroutine._stack.push_back(std::move(nested));
            continue;
        }
        case YieldValue::Kind::Object:
            // A satisfied object costs no frame, as the body is resumed at once. Unknown types
            // must become a Frame wait: ObjectSatisfied returns false for them, so an Object wait
            // would not end.
            if (IsKnownObject(value.Object()) && ObjectSatisfied(value.Object())) {
                continue;
            }
            coroutine._wait = IsKnownObject(value.Object()) ? Coroutine::Wait::Object : Coroutine::Wait::Frame;
            coroutine._object = value.Object();
            break;
        }
        break;
    }
    --_executing;
}

void RoutineScheduler::Update(double deltaTime, double realDeltaTime)
{
    // Fixed before the loop: routines started during this phase are appended behind it and have
    // already taken their first step.
    const std::size_t count = _running.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Held by value because a step may start routines and make _running reallocate.
        std::shared_ptr<Coroutine> coroutine = _running[i];
        if (coroutine->_done) {
            continue;
        }
        if (OwnerGone(*coroutine)) {
            Finish(*coroutine);
            continue;
        }
        if (coroutine->_yieldFrame >= _frame) {
            continue;  // yielded during this frame: every wait counts from the next one
        }
        bool resume = false;
        switch (coroutine->_wait) {
        case Coroutine::Wait::Frame:
            resume = true;
            break;
        case Coroutine::Wait::Seconds:
            // A wait of 0.05 yielded in frame F with deltas of 0.02 goes to 0.03, 0.01 and -0.01,
            // so it resumes in F + 3.
            coroutine->_remaining -= deltaTime;
            resume = coroutine->_remaining <= kTimeTolerance;
            break;
        case Coroutine::Wait::RealSeconds:
            coroutine->_remaining -= realDeltaTime;
            resume = coroutine->_remaining <= kTimeTolerance;
            break;
        case Coroutine::Wait::EndOfFrame:
            break;
        case Coroutine::Wait::Object:
            resume = ObjectSatisfied(coroutine->_object);
            break;
        }
        if (resume) {
            coroutine->_object.reset();
            Advance(*coroutine);
        }
    }
    Compact();
}

void RoutineScheduler::RunEndOfFrame()
{
    _inEndOfFrame = true;
    const std::size_t count = _running.size();
    for (std::size_t i = 0; i < count; ++i) {
        std::shared_ptr<Coroutine> coroutine = _running[i];
        if (coroutine->_done || coroutine->_wait != Coroutine::Wait::EndOfFrame) {
            continue;
        }
        // For this kind of wait _remaining is a marker and not a time: 1 means it was yielded once
        // this frame's phase had begun, so it is held until the frame number moves on.
        if (coroutine->_yieldFrame == _frame && coroutine->_remaining > 0) {
            continue;
        }
        if (OwnerGone(*coroutine)) {
            Finish(*coroutine);
            continue;
        }
        Advance(*coroutine);
    }
    Compact();
}

void RoutineScheduler::Compact()
{
    if (_executing > 0) {
        return;
    }
    std::vector<std::shared_ptr<Coroutine>> finished;
    // The stable partition keeps the remaining routines in the order they were started, which is
    // the order they resume in. Finished ones leave _running before their bodies are destroyed,
    // because the destructor of a body's local may call back into the scheduler.
    auto end = std::stable_partition(_running.begin(), _running.end(), [](const auto& c) { return !c->_done; });
    finished.assign(std::make_move_iterator(end), std::make_move_iterator(_running.end()));
    _running.erase(end, _running.end());
    for (auto& coroutine : finished) {
        // Release the suspended bodies now that none of them is running; their locals are destroyed here.
        auto stack = std::move(coroutine->_stack);
        stack.clear();
    }
}

} // namespace Engine
