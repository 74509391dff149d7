#pragma once

#include "core/tasks/CancellationTokenSource.hpp"
#include "core/tasks/QuillTask.hpp"

#include <functional>
#include <memory>
#include <vector>

namespace Quillhaven::QuillCore::QuillTasks {

/// A task paired with the cancellation source that can stop the work behind it.
class CancellableTaskGroup {
public:
    /// Missing task or cancellation: argument-null error naming "task" or "cancellation".
    CancellableTaskGroup(std::shared_ptr<IQuillTask<>> task, std::shared_ptr<CancellationTokenSource> cancellation);
    /// A new source that runs cancelAtion when cancelled. Missing task: argument-null error naming "task".
    CancellableTaskGroup(std::shared_ptr<IQuillTask<>> task, std::function<void()> cancelAtion);

    /// task.Then(-> group.task), cancelled by a new source linked to both groups' sources.
    CancellableTaskGroup Then(const CancellableTaskGroup& group) const;
    /// WaitAll over the groups' tasks, cancelled by a new source linked to all the groups' sources.
    static CancellableTaskGroup WaitAll(const std::vector<CancellableTaskGroup>& taskGroups);

    const std::shared_ptr<IQuillTask<>> task;
    const std::shared_ptr<CancellationTokenSource> cancellation;
};

} // namespace Quillhaven::QuillCore::QuillTasks
