#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace Quillhaven::QuillCore::QuillTasks {

namespace Detail {
class CancellationState;
}

/// One callback registered on a token. Dropping the handle keeps the callback registered; Unregister
/// removes it.
class CancellationTokenRegistration {
public:
    CancellationTokenRegistration() = default;

    /// Removes the callback if it has not run yet. Returns whether it was removed.
    bool Unregister();

private:
    friend class CancellationToken;
    CancellationTokenRegistration(std::weak_ptr<Detail::CancellationState> state, std::uint64_t id)
        : _state(std::move(state)), _id(id)
    {
    }
    std::weak_ptr<Detail::CancellationState> _state;
    std::uint64_t _id = 0;
};

/// The observing side of a CancellationTokenSource: a cheap value that can be asked whether cancellation
/// was requested and accepts callbacks to run when it is. A default token (None()) is never cancelled.
/// Single-threaded, like the tasks: request cancellation on the thread that uses the token.
class CancellationToken {
public:
    CancellationToken() = default;
    static CancellationToken None() { return {}; }

    bool IsCancellationRequested() const;
    /// False for None(): such a token can never be cancelled.
    bool CanBeCanceled() const { return static_cast<bool>(_state); }
    /// Runs callback once when cancellation is requested, in registration order with the other callbacks;
    /// at once, inside this call, when it already has been. On None() the callback is dropped. A missing
    /// callback: argument-null error naming "callback".
    CancellationTokenRegistration Register(std::function<void()> callback) const;
    /// Raises an operation-cancelled error when cancellation was requested.
    void ThrowIfCancellationRequested() const;

    /// Tokens of the same source are equal; all None() tokens are equal.
    bool operator==(const CancellationToken& other) const { return _state == other._state; }

private:
    friend class CancellationTokenSource;
    explicit CancellationToken(std::shared_ptr<Detail::CancellationState> state) : _state(std::move(state)) {}
    std::shared_ptr<Detail::CancellationState> _state;
};

} // namespace Quillhaven::QuillCore::QuillTasks
