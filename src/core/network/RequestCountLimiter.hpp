#pragma once

#include "core/errors/SystemExceptions.hpp"
#include "core/network/IRequestResponseManager.hpp"
#include "core/tasks/QuillTaskCompletionSource.hpp"
#include "core/tasks/QuillTasksUtilitys.hpp"

#include <cstdint>
#include <exception>
#include <list>
#include <memory>
#include <utility>

namespace Quillhaven::QuillCore::Network {

/// Lets at most a given number of requests run on the decorated connection at once; the others wait and
/// start in the order they were registered, one for each running request that finishes.
template <class TRequest, class TResponse>
class RequestCountLimiter : public IRequestResponseManager<TRequest, TResponse> {
public:
    using Decorated = IRequestResponseManager<TRequest, TResponse>;

    /// A missing connection raises an argument-null error "decoratedConnection"; a limit of 0 an
    /// argument-out-of-range error "Must be more then zero" naming "maxParallelRequests".
    RequestCountLimiter(std::shared_ptr<Decorated> decoratedConnection, std::uint32_t maxParallelRequests)
        : _state(std::make_shared<State>())
    {
        if (!decoratedConnection) {
            Raise(ArgumentNullException("decoratedConnection"));
        }
        if (maxParallelRequests == 0) {
            Raise(ArgumentOutOfRangeException("maxParallelRequests", "Must be more then zero"));
        }
        _state->decoratedConnection = std::move(decoratedConnection);
        _state->maxParallelRequests = maxParallelRequests;
    }

    QuillTasks::QuillTaskPtr<TResponse> RegisterRequest(const TRequest& request,
                                                         QuillTasks::CancellationToken token = {}) override
    {
        if (Detail::IsMissing(request)) {
            Raise(ArgumentNullException("request"));
        }
        if (token.IsCancellationRequested()) {
            return QuillTasks::QuillTasksUtilitys::GetRejectedTask<TResponse>();
        }
        if (static_cast<std::int64_t>(_state->currentRunningRequests) >= _state->maxParallelRequests) {
            return _state->Enqueue(request, token);
        }
        return _state->StartRequest(request, token);
    }

    /// Rejects the waiting requests with a task-cancelled error, then cancels the decorated connection's.
    void CancelAllRequests() override
    {
        auto snapshot = std::move(_state->pendingRequests);
        _state->pendingRequests.clear();
        for (const auto& record : snapshot) {
            record->ResponseSource.CancelTask();
        }
        _state->decoratedConnection->CancelAllRequests();
    }

    std::int32_t CurrentRunningRequests() const { return _state->currentRunningRequests; }
    std::size_t PendingRequestCount() const { return _state->pendingRequests.size(); }

private:
    struct PendingRequest {
        bool Started = false;
        TRequest Request;
        QuillTasks::CancellationToken Token;
        QuillTasks::QuillTaskCompletionSource<TResponse> ResponseSource;
    };
    using PendingPtr = std::shared_ptr<PendingRequest>;

    /// Shared with the handlers registered on tasks, which may run after the limiter is gone.
    struct State : std::enable_shared_from_this<State> {
        std::shared_ptr<Decorated> decoratedConnection;
        std::uint32_t maxParallelRequests = 1;
        std::int32_t currentRunningRequests = 0;
        std::list<PendingPtr> pendingRequests;  // newest at the front

        QuillTasks::QuillTaskPtr<TResponse> Enqueue(const TRequest& request, const QuillTasks::CancellationToken& token)
        {
            auto record = std::make_shared<PendingRequest>();
            record->Request = request;
            record->Token = token;
            pendingRequests.push_front(record);
            std::weak_ptr<State> weakSelf = this->shared_from_this();
            std::weak_ptr<PendingRequest> weakRecord = record;
            token.Register([weakSelf, weakRecord] {
                auto self = weakSelf.lock();
                auto waiting = weakRecord.lock();
                if (!self || !waiting || waiting->Started) {
                    return;
                }
                self->pendingRequests.remove(waiting);
                waiting->ResponseSource.CancelTask();
            });
            return record->ResponseSource.ResultTask();
        }

        /// Counts the request as running and hands it to the decorated connection; a connection that
        /// refuses it gives its slot back.
        QuillTasks::QuillTaskPtr<TResponse> Launch(const TRequest& request, const QuillTasks::CancellationToken& token)
        {
            ++currentRunningRequests;
            try {
                return decoratedConnection->RegisterRequest(request, token);
            } catch (...) {
                --currentRunningRequests;
                throw;
            }
        }

        QuillTasks::QuillTaskPtr<TResponse> StartRequest(const TRequest& request, const QuillTasks::CancellationToken& token)
        {
            auto task = Launch(request, token);
            std::weak_ptr<State> weakSelf = this->shared_from_this();
            auto onFinished = [weakSelf] {
                if (auto self = weakSelf.lock()) {
                    self->ConpleteTask();
                }
            };
            task->Done(QuillTasks::IQuillTask<>::Action(onFinished));
            task->Fail([onFinished](const AggregateExceptionPtr&) { onFinished(); });
            return task;
        }

        void ConpleteTask()
        {
            --currentRunningRequests;
            // A queued request that the decorated connection refuses is rejected with that error, and the
            // slot goes to the next one.
            while (currentRunningRequests == static_cast<std::int64_t>(maxParallelRequests) - 1 &&
                   !pendingRequests.empty()) {
                PendingPtr record = pendingRequests.back();
                record->Started = true;
                pendingRequests.pop_back();
                QuillTasks::QuillTaskPtr<TResponse> task;
                try {
                    task = Launch(record->Request, record->Token);
                } catch (...) {
                    record->ResponseSource.SetError(ToException(std::current_exception()));
                    continue;
                }
                // Counted down once, here: the record's task completes first, then the next request starts.
                std::weak_ptr<State> weakSelf = this->shared_from_this();
                task->Done([weakSelf, record](const TResponse& value) {
                    record->ResponseSource.SetValue(value);
                    if (auto self = weakSelf.lock()) {
                        self->ConpleteTask();
                    }
                });
                task->Fail([weakSelf, record](const AggregateExceptionPtr& error) {
                    record->ResponseSource.SetError(error);
                    if (auto self = weakSelf.lock()) {
                        self->ConpleteTask();
                    }
                });
                break;
            }
        }
    };

    std::shared_ptr<State> _state;
};

} // namespace Quillhaven::QuillCore::Network
