/*
 * The flag holds the last answer, so repeated completed queries raise OnComplete once, while a
 * condition that waits again re-arms it.
 */
#include "core/coroutines/EngineCustomYieldCoroutineProcessor.hpp"

namespace Quillhaven::QuillCore::CoroutineSystem {

bool EngineCustomYieldCoroutineProcessor::IsCompleted()
{
    const bool completed = !_customInstruction->KeepWaiting();
    if (completed != _isComplete) {
        _isComplete = completed;
        if (completed) {
            _onComplete.Raise(*this);
        }
    }
    return completed;
}

} // namespace Quillhaven::QuillCore::CoroutineSystem
