/*
 * Counts a wait down by the provider's deltaTime on each Update and treats zero or less as done.
 */
#include "core/coroutines/WaitForSecondsCoroutineProcessor.hpp"

#include "core/errors/SystemExceptions.hpp"

namespace Quillhaven::QuillCore::CoroutineSystem {

bool WaitForSecondsCoroutineProcessor::IsCompleted()
{
    // A wait of 1.0 with frames of 0.4 ends on the third Update, at about -0.2.
    if (_currentTimer > 0) {
        return false;
    }
    _onComplete.Raise(*this);
    return true;
}

void WaitForSecondsCoroutineProcessor::Update()
{
    if (!_timeProvider) {
        Raise(NullReferenceException("TimeProvider"));
    }
    _currentTimer -= _timeProvider->deltaTime();
}

} // namespace Quillhaven::QuillCore::CoroutineSystem
