#pragma once

#include "core/coroutines/CoroutineState.hpp"
#include "core/coroutines/ICoroutineProcessor.hpp"
#include "core/coroutines/ITimeProvider.hpp"
#include "engine/runtime/Routine.hpp"

#include <memory>

namespace Quillhaven::QuillCore::CoroutineSystem {

/// Drives one routine: each Update advances it, turning what it yields into an inner wait, and keeps
/// advancing within the same call while those waits finish at once. Yield rules:
/// CoroutineSystemWaitForSeconds waits seconds of the time provider; any custom wait condition (every
/// task) waits until it stops asking to; a nested routine runs as a sequence of its own; an engine
/// asynchronous operation waits until done; nullptr or any other object resumes at the next Update. The
/// engine's own timed, real-time, end-of-frame and started-routine instructions, and processors, are
/// refused with an error out of Update.
class EnumeratorCoroutineProcessor : public ICoroutineProcessorPausable {
public:
    using StateChangeEvent = Engine::Event<CoroutineState>;

    EnumeratorCoroutineProcessor(std::shared_ptr<ITimeProvider> timeProvider, std::shared_ptr<Engine::Routine> enumerator);

    CoroutineState State() const { return _state; }
    /// Raises OnStateChange with the new state, then OnComplete when it is (still) Stopped or Completed.
    void State(CoroutineState state);

    bool IsCompleted() override { return IsFinished(_state); }
    ExceptionPtr Exception() const override { return _exception; }
    void Exception(ExceptionPtr error) { _exception = std::move(error); }
    CompleteEvent& OnComplete() override { return _onComplete; }
    StateChangeEvent& OnStateChange() { return _onStateChange; }

    /// Errors of the routine or of an inner wait come out of this call.
    void Update() override;
    void Stop() override { State(CoroutineState::Stopped); }
    /// Refused with CoroutineWrongStateException once Stopped or Completed.
    void Pause() override;
    void Resume() override;

    const std::shared_ptr<Engine::Routine>& Enumerator() const { return _enumerator; }

private:
    std::shared_ptr<ICoroutineProcessor> MakeInnerProcessor(Engine::YieldValue& value, bool afterFinishedWait);

    std::shared_ptr<ITimeProvider> _timeProvider;
    std::shared_ptr<Engine::Routine> _enumerator;
    CoroutineState _state = CoroutineState::NotStarted;
    std::shared_ptr<ICoroutineProcessor> _innerCoroutineProcessor;
    ExceptionPtr _exception;
    CompleteEvent _onComplete;
    StateChangeEvent _onStateChange;
};

} // namespace Quillhaven::QuillCore::CoroutineSystem
