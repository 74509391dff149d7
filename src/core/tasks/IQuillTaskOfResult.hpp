#pragma once

#include "core/tasks/IQuillTask.hpp"

namespace Quillhaven::QuillCore::QuillTasks {

/// A task that resolves with a value. Reading Result of a rejected task raises its aggregate error.
template <class TResult>
class IQuillTask : public virtual IQuillTask<void> {
public:
    using ResultType = TResult;
    using ResultHandler = std::function<void(const TResult&)>;
    /// A callback taking the value and returning the next task (untyped for TNext = void).
    template <class TNext>
    using ValueCallback = std::function<std::shared_ptr<IQuillTask<TNext>>(const TResult&)>;
    template <class TNext>
    using ErrorCallback = std::function<std::shared_ptr<IQuillTask<TNext>>(const AggregateExceptionPtr&)>;

    /// Resolved: the value. Rejected: raises Error(). Pending: invalid-operation error.
    virtual const TResult& Result() const = 0;
    virtual std::shared_ptr<IQuillTask<TResult>> FailResult(ErrorHandler errorhandler) = 0;
    using IQuillTask<void>::Done;
    virtual std::shared_ptr<IQuillTask<TResult>> Done(ResultHandler completeHandler) = 0;
    virtual std::shared_ptr<IQuillTask<>> ThenValue(ValueCallback<void> onResolved) = 0;
    virtual std::shared_ptr<IQuillTask<TResult>> ThenSame(ValueCallback<TResult> onResolved) = 0;
    /// Runs the handler with the value; the continuation resolves with the same value.
    virtual std::shared_ptr<IQuillTask<TResult>> ThenResult(ResultHandler onResolved) = 0;
    template <class TNewResult>
    std::shared_ptr<IQuillTask<TNewResult>> ThenNew(ValueCallback<TNewResult> onResolved);
    virtual std::shared_ptr<IQuillTask<TResult>> CatchSame(ErrorCallback<TResult> onCatch) = 0;
    template <class TNewResult>
    std::shared_ptr<IQuillTask<TNewResult>> CatchNew(ErrorCallback<TNewResult> onCatch);
    /// Runs the handler with the error; the continuation stays rejected.
    virtual std::shared_ptr<IQuillTask<TResult>> CatchResult(ErrorHandler onCatch) = 0;

    /// Then by the callback's shape: no argument gives the untyped forms; taking the value, the returned
    /// task's type picks ThenValue, ThenSame or ThenNew; Then<TNewResult>(f) asks for ThenNew directly.
    template <class TNewResult = Detail::InferredResult, class F>
        requires std::invocable<F&> || std::invocable<F&, const TResult&>
    auto Then(F&& onResolved);

    /// Catch by the callback's result: nothing gives CatchAction, an untyped task CatchTask, a task of
    /// this type CatchSame, a task of another type CatchNew.
    template <class F>
        requires std::invocable<F&, const AggregateExceptionPtr&>
    auto Catch(F&& onCatch);

protected:
    virtual std::shared_ptr<IQuillTask<TResult>> SharedTyped() = 0;
};

template <class TResult>
template <class TNewResult, class F>
    requires std::invocable<F&> || std::invocable<F&, const TResult&>
auto IQuillTask<TResult>::Then(F&& onResolved)
{
    if constexpr (std::invocable<F&>) {
        static_assert(std::is_same_v<TNewResult, Detail::InferredResult>,
                      "Then<TNewResult> takes a callback of the value");
        return IQuillTask<void>::Then(std::forward<F>(onResolved));
    } else if constexpr (!std::is_same_v<TNewResult, Detail::InferredResult>) {
        return ThenNew<TNewResult>(ValueCallback<TNewResult>(std::forward<F>(onResolved)));
    } else {
        using Returned = Detail::ReturnedTask<std::decay_t<std::invoke_result_t<F&, const TResult&>>>;
        static_assert(Returned::IsTask, "a Then callback taking the value returns a task; use ThenResult");
        using Next = typename Returned::Result;
        if constexpr (std::is_void_v<Next>) {
            return ThenValue(ValueCallback<void>(std::forward<F>(onResolved)));
        } else if constexpr (std::is_same_v<Next, TResult>) {
            return ThenSame(ValueCallback<TResult>(std::forward<F>(onResolved)));
        } else {
            return ThenNew<Next>(ValueCallback<Next>(std::forward<F>(onResolved)));
        }
    }
}

template <class TResult>
template <class F>
    requires std::invocable<F&, const AggregateExceptionPtr&>
auto IQuillTask<TResult>::Catch(F&& onCatch)
{
    using Returned = std::decay_t<std::invoke_result_t<F&, const AggregateExceptionPtr&>>;
    if constexpr (std::is_void_v<Returned>) {
        return CatchAction(ErrorHandler(std::forward<F>(onCatch)));
    } else {
        static_assert(Detail::ReturnedTask<Returned>::IsTask, "a Catch callback returns a task or nothing");
        using Next = typename Detail::ReturnedTask<Returned>::Result;
        if constexpr (std::is_void_v<Next>) {
            return CatchTask(CatchCallback(std::forward<F>(onCatch)));
        } else if constexpr (std::is_same_v<Next, TResult>) {
            return CatchSame(ErrorCallback<TResult>(std::forward<F>(onCatch)));
        } else {
            return CatchNew<Next>(ErrorCallback<Next>(std::forward<F>(onCatch)));
        }
    }
}

} // namespace Quillhaven::QuillCore::QuillTasks

#include "core/tasks/QuillTask.hpp"
