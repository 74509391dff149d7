/*
 * Implements the cancelled flag and callback list that a source shares with its tokens. Tokens own
 * this state, while registrations refer to it weakly and remove their callback by id. Cancelling
 * sets the flag, drains the callbacks, releases the links to parents and only then reports the
 * collected errors.
 */
#include "core/tasks/CancellationToken.hpp"

#include "core/errors/AggregateException.hpp"
#include "core/errors/SystemExceptions.hpp"
#include "core/tasks/CancellationState.hpp"

#include <algorithm>

namespace Quillhaven::QuillCore::QuillTasks {
namespace Detail {

CancellationState::~CancellationState()
{
    // Each link is a callback sitting in a parent's list; without this they would pile up on a
    // long-lived parent.
    for (auto& link : _links) {
        link.Unregister();
    }
}

std::uint64_t CancellationState::Add(std::function<void()> callback)
{
    if (_cancelled) {
        callback();
        return 0;
    }
    // Ids start at 1, which leaves 0 free to mean that nothing is registered.
    _callbacks.emplace_back(++_nextId, std::move(callback));
    return _nextId;
}

bool CancellationState::Remove(std::uint64_t id)
{
    auto it = std::find_if(_callbacks.begin(), _callbacks.end(), [id](const auto& entry) { return entry.first == id; });
    if (it == _callbacks.end()) {
        return false;
    }
    _callbacks.erase(it);
    return true;
}

// Callbacks are taken off the list one at a time, so one may unregister a later one (which then does not
// run) or drop the last reference to the source while the list is being worked through.
void CancellationState::Cancel()
{
    if (_cancelled) {
        return;
    }
    // Set before the callbacks run, so a nested Cancel returns at once and a callback added by a
    // running one is called immediately instead of being queued.
    _cancelled = true;
    // Needs the state to be owned by a shared_ptr, as CancellationTokenSource creates it.
    const auto keepAlive = shared_from_this();
    std::vector<ExceptionPtr> errors;
    while (!_callbacks.empty()) {
        std::function<void()> callback = std::move(_callbacks.front().second);
        _callbacks.erase(_callbacks.begin());
        try {
            callback();
        } catch (...) {
            errors.push_back(ToException(std::current_exception()));
        }
    }
    for (auto& link : _links) {
        link.Unregister();
    }
    _links.clear();
    if (!errors.empty()) {
        Raise(AggregateException(std::move(errors)));
    }
}

} // namespace Detail

bool CancellationTokenRegistration::Unregister()
{
    auto state = _state.lock();
    // Forgetting the state makes a second Unregister return false.
    _state.reset();
    return state && _id != 0 && state->Remove(_id);
}

bool CancellationToken::IsCancellationRequested() const
{
    return _state && _state->IsCancelled();
}

CancellationTokenRegistration CancellationToken::Register(std::function<void()> callback) const
{
    if (!callback) {
        Raise(ArgumentNullException("callback"));
    }
    if (!_state) {
        return {};
    }
    const std::uint64_t id = _state->Add(std::move(callback));
    return id == 0 ? CancellationTokenRegistration() : CancellationTokenRegistration(_state, id);
}

void CancellationToken::ThrowIfCancellationRequested() const
{
    if (IsCancellationRequested()) {
        Raise(OperationCanceledException());
    }
}

} // namespace Quillhaven::QuillCore::QuillTasks
