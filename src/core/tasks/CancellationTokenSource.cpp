/*
 * Creates the shared cancellation state and forwards requests to it. A linked source puts a
 * callback on each parent that cancels the child, and keeps the registrations in the child's
 * state.
 */
#include "core/tasks/CancellationTokenSource.hpp"

#include "core/tasks/CancellationState.hpp"

namespace Quillhaven::QuillCore::QuillTasks {

CancellationTokenSource::CancellationTokenSource() : _state(std::make_shared<Detail::CancellationState>()) {}

bool CancellationTokenSource::IsCancellationRequested() const
{
    return _state->IsCancelled();
}

void CancellationTokenSource::Cancel()
{
    _state->Cancel();
}

std::shared_ptr<CancellationTokenSource> CancellationTokenSource::CreateLinkedTokenSource(
    const std::vector<CancellationToken>& tokens)
{
    auto linked = std::make_shared<CancellationTokenSource>();
    // Held weakly, because a strong reference in a parent's callback list would keep the child
    // alive and its links in place.
    std::weak_ptr<Detail::CancellationState> child = linked->_state;
    for (const auto& parent : tokens) {
        if (!parent.CanBeCanceled()) {
            continue;
        }
        linked->_state->AddLink(parent.Register([child] {
            if (auto state = child.lock()) {
                state->Cancel();
            }
        }));
        // An already cancelled parent cancels the child inside Register, so further links are
        // pointless.
        if (linked->_state->IsCancelled()) {
            break;
        }
    }
    return linked;
}

} // namespace Quillhaven::QuillCore::QuillTasks
