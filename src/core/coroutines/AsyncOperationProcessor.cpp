/*
 * Latches the operation's done state before raising OnComplete, so a query made from a handler
 * cannot raise it again.
 */
#include "core/coroutines/AsyncOperationProcessor.hpp"

namespace Quillhaven::QuillCore::CoroutineSystem {

bool AsyncOperationProcessor::IsCompleted()
{
    if (!_isComplete && _asyncOperation->IsDone()) {
        _isComplete = true;
        _onComplete.Raise(*this);
    }
    return _isComplete;
}

} // namespace Quillhaven::QuillCore::CoroutineSystem
