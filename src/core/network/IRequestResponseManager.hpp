#pragma once

#include "core/tasks/CancellationToken.hpp"
#include "core/tasks/IQuillTask.hpp"

#include <memory>
#include <type_traits>

namespace Quillhaven::QuillCore::Network {

/// What every sender of the library talks to: a request goes in, a task of its response comes out.
template <class TRequest, class TResponse>
class IRequestResponseManager {
public:
    virtual ~IRequestResponseManager() = default;

    /// Starts the request. A default token is never cancelled.
    virtual QuillTasks::QuillTaskPtr<TResponse> RegisterRequest(const TRequest& request,
                                                                QuillTasks::CancellationToken token = {}) = 0;
    /// Cancels every request still in flight.
    virtual void CancelAllRequests() = 0;
};

namespace Detail {

template <class T>
struct IsNullable : std::false_type {};
template <class T>
struct IsNullable<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct IsNullable<T*> : std::true_type {};

/// True for a null pointer-like request; requests of value types are never missing.
template <class T>
bool IsMissing(const T& value)
{
    if constexpr (IsNullable<T>::value) {
        return value == nullptr;
    } else {
        return false;
    }
}

} // namespace Detail

} // namespace Quillhaven::QuillCore::Network
