/*
 * Completes a wait on the first raise of its event; HandleInvokeEvent completes it directly,
 * without running the action.
 */
#include "app/services/WaitForAction.hpp"

WaitForAction<void>::WaitForAction(std::function<void()> action)
{
    if (action) {
        _state->eventInstance.Add(std::move(action));
    }
    // The state owns this subscription, so a handler holding the state strongly would keep it
    // alive in a cycle.
    std::weak_ptr<State> weak = _state;
    _state->completion = _state->eventInstance.Subscribe([weak] {
        if (auto state = weak.lock()) {
            Complete(*state);
        }
    });
}

std::function<void()> WaitForAction<void>::GetHandler() const
{
    return [state = _state] { state->eventInstance.Raise(); };
}

void WaitForAction<void>::HandleInvokeEvent() { Complete(*_state); }

void WaitForAction<void>::Complete(State& state)
{
    if (state.dispatched) {
        return;
    }
    state.dispatched = true;
    state.completion.Reset();
}
