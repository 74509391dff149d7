#pragma once

#include "core/tasks/CancellationToken.hpp"

#include <initializer_list>
#include <memory>
#include <vector>

namespace Quillhaven::QuillCore::QuillTasks {

/// A one-way cancel signal. Cancel() marks it cancelled and runs the registered callbacks once,
/// synchronously, in registration order; later calls do nothing. A linked source is cancelled as soon as
/// any of its parents is (at once when one already was); cancelling it does not cancel its parents.
class CancellationTokenSource {
public:
    CancellationTokenSource();
    CancellationTokenSource(const CancellationTokenSource&) = delete;
    CancellationTokenSource& operator=(const CancellationTokenSource&) = delete;

    CancellationToken Token() const { return CancellationToken(_state); }
    bool IsCancellationRequested() const;
    /// Every callback runs even when one raises; their errors then come out of this call together as an
    /// aggregate error, after the last callback.
    void Cancel();

    /// Parents that can never be cancelled (None()) are ignored. The link lasts while the new source or a
    /// token of it is alive.
    static std::shared_ptr<CancellationTokenSource> CreateLinkedTokenSource(const std::vector<CancellationToken>& tokens);
    static std::shared_ptr<CancellationTokenSource> CreateLinkedTokenSource(std::initializer_list<CancellationToken> tokens)
    {
        return CreateLinkedTokenSource(std::vector<CancellationToken>(tokens));
    }

private:
    std::shared_ptr<Detail::CancellationState> _state;
};

} // namespace Quillhaven::QuillCore::QuillTasks
