#pragma once

#include "core/errors/Exception.hpp"
#include "engine/runtime/Event.hpp"
#include "engine/runtime/Yieldable.hpp"

namespace Quillhaven::QuillCore::CoroutineSystem {

/// Drives one wait or one sequence. Processors are yieldable only so that yielding one can be refused
/// with a clear error (UsingCoroutineProcessorInYieldingException).
class ICoroutineProcessor : public Engine::Yieldable {
public:
    using CompleteEvent = Engine::Event<ICoroutineProcessor&>;

    virtual bool IsCompleted() = 0;
    /// The error that ended it, if any.
    virtual ExceptionPtr Exception() const = 0;
    virtual CompleteEvent& OnComplete() = 0;
    virtual void Update() = 0;
    virtual void Stop() = 0;
};

class ICoroutineProcessorPausable : public ICoroutineProcessor {
public:
    virtual void Pause() = 0;
    virtual void Resume() = 0;
};

} // namespace Quillhaven::QuillCore::CoroutineSystem
