#pragma once

#include "core/tasks/QuillTask.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace Quillhaven::QuillCore::QuillTasks {

/// Completes once every task of a collection has completed: Resolved when all resolved, otherwise
/// Rejected with the collected errors (it still waits for the rest after a failure).
class WhenAllQuillTask : public QuillTask<void> {
    struct PassKey {};

public:
    /// A missing element raises a null-reference error "One of tasks is null" (the tasks before it stay
    /// registered). An empty collection gives a task that is Resolved when this returns.
    static std::shared_ptr<WhenAllQuillTask> Create(const std::vector<std::shared_ptr<IQuillTask<>>>& tasksCollection);

    explicit WhenAllQuillTask(PassKey) {}

    /// Refused: "ThenAllQuillTask cannot be resolved".
    void Resolve() override;

private:
    void CompleteTask();
    void HandleTaskCompleteWithError(const AggregateExceptionPtr& aggregateException);
    void CheckCompletion();

    std::int32_t _waitingCount = 0;
    AggregateExceptionPtr _exception;
    bool _isInitialisationComplete = false;
};

} // namespace Quillhaven::QuillCore::QuillTasks
