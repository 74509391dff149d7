#pragma once

#include "core/coroutines/ICoroutineManager.hpp"

#include <cstddef>
#include <list>

namespace Quillhaven::QuillCore::CoroutineSystem {

struct CoroutineManagerSettings {
    /// StartProcessorImmediate gives up (invalid-operation error) after this many updates, so that a wait
    /// that needs later frames (a pending task, a paused processor) cannot hang the call.
    std::size_t maxImmediateUpdates = 100000;
};

/// The tick walk visits coroutines in run order, following each one's successor as it is when the walk
/// moves on: a coroutine started during the tick at the end takes its first step in that tick, one put
/// first waits for the next. Stopped and completed coroutines leave the list during the walk. A coroutine's
/// error stops it and goes to its own handler, else to OnError, else out of the tick (ending that tick).
/// Do not destroy the manager from inside one of its coroutines.
class CoroutineManager : public ICoroutineManager {
public:
    explicit CoroutineManager(CoroutineManagerSettings settings = {}) : _settings(settings) {}
    ~CoroutineManager() override;
    CoroutineManager(const CoroutineManager&) = delete;
    CoroutineManager& operator=(const CoroutineManager&) = delete;

    using ICoroutineManager::CreateProcessor;
    using ICoroutineManager::StartCoroutine;
    using ICoroutineManager::StartCoroutineBefore;

    const std::shared_ptr<ITimeProvider>& TimeProvider() const override { return _timeProvider; }
    void TimeProvider(std::shared_ptr<ITimeProvider> timeProvider) override;
    ErrorEvent& OnError() override { return _onError; }
    ProcessorPtr StartCoroutine(CoroutineTarget target, RoutinePtr enumerator, ErrorHandler handlerError,
                                bool forcePutFirst) override;
    ProcessorPtr StartCoroutineBefore(CoroutineTarget target, RoutinePtr enumerator,
                                      const std::shared_ptr<ICoroutineProcessor>& before,
                                      ErrorHandler handlerError) override;
    ProcessorPtr CreateProcessor(RoutinePtr enumerator) override;
    void StartProcessorImmediate(CoroutineTarget target, const std::shared_ptr<ICoroutineProcessor>& processor,
                                 ErrorHandler handlerError) override;
    void StopAllCoroutinesForTarget(const CoroutineTarget& target) override;
    void StopAllCoroutines() override;
    /// Leaves the time provider, clears OnError and stops every coroutine.
    void Dispose();

    std::size_t Count() const { return _coroutines.size(); }

private:
    struct Entry {
        CoroutineTarget target;
        ErrorHandler HandlerError;
        RoutinePtr Enumerator;
        ProcessorPtr CoroutineProcessor;

        bool IsAlive() const { return target.IsAlive(); }
    };

    Entry MakeEntry(CoroutineTarget target, RoutinePtr enumerator, ErrorHandler handlerError);
    void HandleFrame();
    void UpdateEntry(Entry& entry);

    CoroutineManagerSettings _settings;
    std::list<Entry> _coroutines;
    std::shared_ptr<ITimeProvider> _timeProvider;
    Engine::HandlerId _frameHandler = 0;
    ErrorEvent _onError;
    bool _inTick = false;
};

} // namespace Quillhaven::QuillCore::CoroutineSystem
