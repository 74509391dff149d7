/*
 * Steps a routine and turns each value it yields into an inner processor that must complete before
 * the next step. Update loops over step, wait and check until a wait is still pending, the routine
 * ends or the state is no longer InProgress, so several short waits can pass in one call.
 * MakeInnerProcessor chooses the wait, with null meaning a pause until the next Update. Nested
 * routines become processors of this same class, so their errors climb through each outer Update
 * to the caller, which has to stop the coroutine.
 */
#include "core/coroutines/EnumeratorCoroutineProcessor.hpp"

#include "core/coroutines/AsyncOperationProcessor.hpp"
#include "core/coroutines/CoroutineExceptions.hpp"
#include "core/coroutines/CoroutineSystemWaitForSeconds.hpp"
#include "core/coroutines/EngineCustomYieldCoroutineProcessor.hpp"
#include "core/coroutines/WaitForSecondsCoroutineProcessor.hpp"
#include "core/errors/SystemExceptions.hpp"
#include "engine/runtime/AsyncOperation.hpp"
#include "engine/runtime/Coroutine.hpp"

namespace Quillhaven::QuillCore::CoroutineSystem {
namespace {

constexpr const char* EngineWaitForSecondsName = "Engine.WaitForSeconds";
constexpr const char* EngineWaitForSecondsRealtimeName = "Engine.WaitForSecondsRealtime";
constexpr const char* EngineWaitForEndOfFrameName = "Engine.WaitForEndOfFrame";
constexpr const char* EngineCoroutineName = "Engine.Coroutine";

} // namespace

EnumeratorCoroutineProcessor::EnumeratorCoroutineProcessor(std::shared_ptr<ITimeProvider> timeProvider,
                                                           std::shared_ptr<Engine::Routine> enumerator)
    : _timeProvider(std::move(timeProvider)), _enumerator(std::move(enumerator))
{
    // Checked here as well as in the manager, because nested routines are wrapped without passing
    // through CreateProcessor.
    if (!_enumerator || !_enumerator->Valid()) {
        Raise(NullReferenceException("parameter 'enumerator'"));
    }
}

void EnumeratorCoroutineProcessor::State(CoroutineState state)
{
    // Setting the current state again raises nothing, so a second Stop() does not repeat
    // OnComplete.
    if (state == _state) {
        return;
    }
    // Stored before the events, so handlers that query the processor see the new state.
    _state = state;
    _onStateChange.Raise(state);
    if (IsFinished(_state)) {
        _onComplete.Raise(*this);
    }
}

void EnumeratorCoroutineProcessor::Pause()
{
    if (IsFinished(_state)) {
        Raise(CoroutineWrongStateException(_state, CoroutineState::Paused));
    }
    State(CoroutineState::Paused);
}

void EnumeratorCoroutineProcessor::Resume()
{
    if (IsFinished(_state)) {
        Raise(CoroutineWrongStateException(_state, CoroutineState::InProgress));
    }
    State(CoroutineState::InProgress);
}

void EnumeratorCoroutineProcessor::Update()
{
    bool afterFinishedWait = false;
    for (;;) {
        // Assigned directly, so the first step raises no OnStateChange. A processor paused before
        // its first Update is not touched here and stays paused.
        if (_state == CoroutineState::NotStarted) {
            _state = CoroutineState::InProgress;
        }
        // Tested on each pass, so a pause or stop made by the routine or by a wait's handler takes
        // effect before the next step. While paused, the inner wait gets no updates either.
        if (_state != CoroutineState::InProgress) {
            return;
        }
        if (!_innerCoroutineProcessor) {
            if (!_enumerator->MoveNext()) {
                State(CoroutineState::Completed);
                return;
            }
            _innerCoroutineProcessor = MakeInnerProcessor(_enumerator->Current(), afterFinishedWait);
            // No wait was made, so the routine resumes at the next Update; looping on would run it
            // without giving up the frame.
            if (!_innerCoroutineProcessor) {
                return;
            }
        }
        // Held locally: the wait's own events may run code that replaces or drops it.
        const std::shared_ptr<ICoroutineProcessor> inner = _innerCoroutineProcessor;
        inner->Update();
        // A wait that completes at once falls through, and the routine takes its next step in this
        // same call.
        if (!inner->IsCompleted()) {
            return;
        }
        // Clears only the wait that has just finished and keeps one that its handlers may have put
        // in its place.
        if (_innerCoroutineProcessor == inner) {
            _innerCoroutineProcessor.reset();
        }
        afterFinishedWait = true;
    }
}

std::shared_ptr<ICoroutineProcessor> EnumeratorCoroutineProcessor::MakeInnerProcessor(Engine::YieldValue& value,
                                                                                     bool afterFinishedWait)
{
    using Kind = Engine::YieldValue::Kind;
    switch (value.GetKind()) {
    case Kind::None:
        return nullptr;
    case Kind::Seconds:
        // Names the library's timed wait as the replacement; the other refusals pass no analogue.
        Raise(EngineYieldInstructionNotSupportedException(EngineWaitForSecondsName,
                                                          std::string(CoroutineSystemWaitForSeconds::FullTypeName)));
    case Kind::RealSeconds:
        Raise(EngineYieldInstructionNotSupportedException(EngineWaitForSecondsRealtimeName));
    case Kind::EndOfFrame:
        Raise(EngineYieldInstructionNotSupportedException(EngineWaitForEndOfFrameName));
    case Kind::Nested:
        // The nested routine is moved out of the yielded value and owned by the inner processor.
        // It is not in the manager's list, so it advances only through this processor and halts
        // when this one is stopped or paused.
        return std::make_shared<EnumeratorCoroutineProcessor>(_timeProvider,
                                                              std::make_shared<Engine::Routine>(value.TakeNested()));
    case Kind::Object:
        break;
    }
    const std::shared_ptr<Engine::Yieldable>& object = value.Object();
    if (auto wait = std::dynamic_pointer_cast<CoroutineSystemWaitForSeconds>(object)) {
        // The timer's first Update below takes this frame's time off, but an earlier wait that finished in
        // this same call has already used it; adding it back charges the frame only once.
        const double extra = afterFinishedWait && _timeProvider ? _timeProvider->deltaTime() : 0.0;
        // With a frame delta of 0.1, a 1.0 second wait that follows a finished one starts at 1.1;
        // its first Update takes off 0.1 and leaves the full 1.0 for later frames. As the first
        // wait of the call it starts at 1.0 and ends that frame at 0.9.
        return std::make_shared<WaitForSecondsCoroutineProcessor>(_timeProvider, wait->Seconds + extra);
    }
    if (auto custom = std::dynamic_pointer_cast<Engine::CustomYieldInstruction>(object)) {
        return std::make_shared<EngineCustomYieldCoroutineProcessor>(std::move(custom));
    }
    if (auto operation = std::dynamic_pointer_cast<Engine::AsyncOperation>(object)) {
        return std::make_shared<AsyncOperationProcessor>(std::move(operation));
    }
    if (std::dynamic_pointer_cast<Engine::Coroutine>(object)) {
        Raise(EngineYieldInstructionNotSupportedException(EngineCoroutineName));
    }
    if (std::dynamic_pointer_cast<ICoroutineProcessor>(object)) {
        Raise(UsingCoroutineProcessorInYieldingException());
    }
    // An unrecognised object acts like a yielded nullptr: the routine goes on at the next Update.
    return nullptr;
}

} // namespace Quillhaven::QuillCore::CoroutineSystem
