/*
 * Holds completion handlers until the operation completes, then runs and drops them; a handler
 * that arrives later runs immediately.
 */
#include "engine/runtime/AsyncOperation.hpp"

namespace Engine {

void AsyncOperation::OnCompleted(std::function<void(AsyncOperation&)> handler)
{
    if (!handler) {
        return;
    }
    if (_done) {
        handler(*this);
        return;
    }
    _completed.Add(std::move(handler));
}

void AsyncOperation::Complete()
{
    if (_done) {
        return;
    }
    // Set before raising, so a handler that calls Complete() again returns early instead of
    // raising the event twice.
    _done = true;
    _completed.Raise(*this);
    _completed.Clear();
}

} // namespace Engine
