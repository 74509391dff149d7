#pragma once

#include "core/errors/SystemExceptions.hpp"
#include "engine/runtime/Event.hpp"
#include "engine/runtime/Yieldable.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <utility>

/// A wait condition for routines that ends when a callback has been called once: subscribe GetHandler() to
/// the event to wait for, then co_yield the condition (as a std::shared_ptr). The routine resumes at the
/// first per-frame check after the first call. The handlers refer to the condition's shared state, so an
/// event source may keep and call them after the condition is gone.
///
/// WaitForAction<> waits for a callback without arguments; WaitForAction<T> for one with one argument,
/// whose value from the first call it keeps in Arg.
template <class T = void>
class WaitForAction : public Engine::CustomYieldInstruction {
public:
    /// `action` runs every time a handler of this condition is called, before the condition completes. A
    /// missing action is refused.
    explicit WaitForAction(std::function<void(T)> action)
    {
        if (!action) {
            Quillhaven::QuillCore::Raise(Quillhaven::QuillCore::ArgumentNullException::WithMessage(
                "Instruction: WaitForAction<T>, event can not be null"));
        }
        _state->eventInstance.Add(std::move(action));
        std::weak_ptr<State> weak = _state;
        _state->completion = _state->eventInstance.Subscribe([weak](T arg) {
            if (auto state = weak.lock()) {
                Complete(*state, std::move(arg));
            }
        });
    }

    bool Dispatched() const { return _state->dispatched; }
    /// The argument of the first call; none before it.
    const std::optional<T>& Arg() const { return _state->arg; }
    std::function<void(T)> GetHandler() const
    {
        return [state = _state](T arg) { state->eventInstance.Raise(std::move(arg)); };
    }
    void HandleInvokeEvent(T arg) { Complete(*_state, std::move(arg)); }
    bool KeepWaiting() const override { return !_state->dispatched; }

private:
    struct State {
        bool dispatched = false;
        std::optional<T> arg;
        Engine::Event<T> eventInstance;
        Engine::Subscription completion;
    };
    static void Complete(State& state, T arg)
    {
        if (state.dispatched) {
            return;
        }
        state.dispatched = true;
        state.arg = std::move(arg);
        state.completion.Reset();
    }

    std::shared_ptr<State> _state = std::make_shared<State>();
};

template <>
class WaitForAction<void> : public Engine::CustomYieldInstruction {
public:
    /// `action` (may be empty) runs every time a handler of this condition is called, before the condition
    /// completes.
    explicit WaitForAction(std::function<void()> action = {});

    bool Dispatched() const { return _state->dispatched; }
    std::function<void()> GetHandler() const;
    void HandleInvokeEvent();
    bool KeepWaiting() const override { return !_state->dispatched; }

private:
    struct State {
        bool dispatched = false;
        Engine::Event<> eventInstance;
        Engine::Subscription completion;
    };
    static void Complete(State& state);

    std::shared_ptr<State> _state = std::make_shared<State>();
};
