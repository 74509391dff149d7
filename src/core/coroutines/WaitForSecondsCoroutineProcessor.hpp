#pragma once

#include "core/coroutines/ICoroutineProcessor.hpp"
#include "core/coroutines/ITimeProvider.hpp"

#include <memory>

namespace Quillhaven::QuillCore::CoroutineSystem {

/// Runs down a number of seconds by the provider's deltaTime, one frame per Update.
class WaitForSecondsCoroutineProcessor : public ICoroutineProcessor {
public:
    WaitForSecondsCoroutineProcessor(std::shared_ptr<ITimeProvider> timeProvider, double seconds)
        : _timeProvider(std::move(timeProvider)), _currentTimer(seconds)
    {
    }

    /// True once the time has run out; every query that finds it so raises OnComplete.
    bool IsCompleted() override;
    ExceptionPtr Exception() const override { return nullptr; }
    CompleteEvent& OnComplete() override { return _onComplete; }
    /// Without a time provider: null-reference error "TimeProvider".
    void Update() override;
    void Stop() override {}

    double SecondsLeft() const { return _currentTimer; }

private:
    std::shared_ptr<ITimeProvider> _timeProvider;
    double _currentTimer;
    CompleteEvent _onComplete;
};

} // namespace Quillhaven::QuillCore::CoroutineSystem
