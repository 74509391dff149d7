#pragma once

#include "core/coroutines/CoroutineTarget.hpp"
#include "core/coroutines/EnumeratorCoroutineProcessor.hpp"
#include "core/coroutines/ITimeProvider.hpp"
#include "core/errors/Exception.hpp"
#include "engine/runtime/Event.hpp"
#include "engine/runtime/Routine.hpp"

#include <functional>
#include <memory>

namespace Quillhaven::QuillCore::CoroutineSystem {

/// Runs routines once per tick of its time provider, each owned by a weakly held target.
class ICoroutineManager {
public:
    /// Called with the coroutine's target as it is now (null once freed) and the error that stopped it.
    using ErrorHandler = std::function<void(const std::shared_ptr<void>& target, const ExceptionPtr& error)>;
    using ErrorEvent = Engine::Event<const std::shared_ptr<void>&, const ExceptionPtr&>;
    using RoutinePtr = std::shared_ptr<Engine::Routine>;
    using ProcessorPtr = std::shared_ptr<EnumeratorCoroutineProcessor>;

    virtual ~ICoroutineManager() = default;

    virtual const std::shared_ptr<ITimeProvider>& TimeProvider() const = 0;
    virtual void TimeProvider(std::shared_ptr<ITimeProvider> timeProvider) = 0;
    /// Gets the errors of coroutines that have no handler of their own.
    virtual ErrorEvent& OnError() = 0;
    /// Registers a routine (at the end of the run order, or first); it takes its first step at the next tick.
    virtual ProcessorPtr StartCoroutine(CoroutineTarget target, RoutinePtr enumerator, ErrorHandler handlerError,
                                        bool forcePutFirst) = 0;
    /// Registers a routine just ahead of the coroutine whose processor is `before`.
    virtual ProcessorPtr StartCoroutineBefore(CoroutineTarget target, RoutinePtr enumerator,
                                              const std::shared_ptr<ICoroutineProcessor>& before,
                                              ErrorHandler handlerError) = 0;
    /// A processor over the current time provider, not registered.
    virtual ProcessorPtr CreateProcessor(RoutinePtr enumerator) = 0;
    /// Updates the processor until it completes, inside this call.
    virtual void StartProcessorImmediate(CoroutineTarget target, const std::shared_ptr<ICoroutineProcessor>& processor,
                                         ErrorHandler handlerError) = 0;
    virtual void StopAllCoroutinesForTarget(const CoroutineTarget& target) = 0;
    virtual void StopAllCoroutines() = 0;

    ProcessorPtr StartCoroutine(CoroutineTarget target, Engine::Routine&& enumerator, ErrorHandler handlerError = {},
                                bool forcePutFirst = false)
    {
        return StartCoroutine(std::move(target), std::make_shared<Engine::Routine>(std::move(enumerator)),
                              std::move(handlerError), forcePutFirst);
    }
    ProcessorPtr StartCoroutineBefore(CoroutineTarget target, Engine::Routine&& enumerator,
                                      const std::shared_ptr<ICoroutineProcessor>& before, ErrorHandler handlerError = {})
    {
        return StartCoroutineBefore(std::move(target), std::make_shared<Engine::Routine>(std::move(enumerator)),
                                    before, std::move(handlerError));
    }
    ProcessorPtr CreateProcessor(Engine::Routine&& enumerator)
    {
        return CreateProcessor(std::make_shared<Engine::Routine>(std::move(enumerator)));
    }
};

} // namespace Quillhaven::QuillCore::CoroutineSystem
