#pragma once

#include "core/errors/AggregateException.hpp"
#include "core/tasks/QuillTaskStatus.hpp"
#include "engine/runtime/Yieldable.hpp"

#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>

namespace Quillhaven::QuillCore::QuillTasks {

/// IQuillTask<> is the untyped task, IQuillTask<TResult> the typed one (which extends it).
template <class TResult = void>
class IQuillTask;
template <class TResult = void>
class QuillTask;
template <class TResult = void>
class ContinuationTaskFromQuillTask;

namespace Detail {

struct InferredResult {};

template <class R>
struct ReturnedTask {
    static constexpr bool IsTask = false;
};
template <class X>
    requires requires { typename X::ResultType; }
struct ReturnedTask<std::shared_ptr<X>> {
    static constexpr bool IsTask = true;
    using Result = typename X::ResultType;
};

} // namespace Detail

/// The library's promise: Pending, then once Resolved or Rejected (with an aggregate error). Handlers run
/// synchronously in registration order inside the completing call, or inside the registering call when the
/// task has already completed. Tasks are shared objects; a pending task's handler lists keep what they
/// hold alive and are released when the task completes. Every task is an engine wait condition (keep
/// waiting while Pending), so a routine can `co_yield` any task pointer, typed or not.
template <>
class IQuillTask<void> : public Engine::CustomYieldInstruction {
public:
    using ResultType = void;
    using Action = std::function<void()>;
    using ErrorHandler = std::function<void(const AggregateExceptionPtr&)>;
    using TaskCallback = std::function<std::shared_ptr<IQuillTask<>>()>;
    using CatchCallback = std::function<std::shared_ptr<IQuillTask<>>(const AggregateExceptionPtr&)>;

    virtual ~IQuillTask() = default;

    virtual QuillTaskStatus Status() const = 0;
    /// The aggregate error of a rejected task (its single inner error is the reason); null otherwise.
    virtual AggregateExceptionPtr Error() const = 0;
    virtual std::shared_ptr<IQuillTask<>> Done(Action completeHandler) = 0;
    virtual std::shared_ptr<IQuillTask<>> Fail(ErrorHandler errorHandler) = 0;
    /// Then with a callback returning the next task: the continuation completes as that task does.
    virtual std::shared_ptr<IQuillTask<>> ThenTask(TaskCallback onResolved) = 0;
    /// Then with a plain callback: the continuation resolves right after it has run.
    virtual std::shared_ptr<IQuillTask<>> ThenAction(Action onResolved) = 0;
    /// Catch with a callback returning the next task; a resolved predecessor resolves the continuation.
    virtual std::shared_ptr<IQuillTask<>> CatchTask(CatchCallback onCatch) = 0;
    /// Catch with a plain handler: the continuation stays rejected (the error travels on down the chain).
    virtual std::shared_ptr<IQuillTask<>> CatchAction(ErrorHandler onCatch) = 0;
    /// Rejects a pending task with an object-disposed reason; does nothing to a completed one.
    virtual void Dispose() = 0;

    /// Picks ThenAction or ThenTask by what the callback returns.
    template <class F>
        requires std::invocable<F&>
    std::shared_ptr<IQuillTask<>> Then(F&& onResolved)
    {
        if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
            return ThenAction(Action(std::forward<F>(onResolved)));
        } else {
            return ThenTask(TaskCallback(std::forward<F>(onResolved)));
        }
    }

    /// Picks CatchAction or CatchTask by what the callback returns.
    template <class F>
        requires std::invocable<F&, const AggregateExceptionPtr&>
    std::shared_ptr<IQuillTask<>> Catch(F&& onCatch)
    {
        if constexpr (std::is_void_v<std::invoke_result_t<F&, const AggregateExceptionPtr&>>) {
            return CatchAction(ErrorHandler(std::forward<F>(onCatch)));
        } else {
            return CatchTask(CatchCallback(std::forward<F>(onCatch)));
        }
    }
};

template <class TResult = void>
using QuillTaskPtr = std::shared_ptr<IQuillTask<TResult>>;

} // namespace Quillhaven::QuillCore::QuillTasks

// The interfaces' member templates create continuations, so every task header brings in the whole family.
#include "core/tasks/IQuillTaskOfResult.hpp"
