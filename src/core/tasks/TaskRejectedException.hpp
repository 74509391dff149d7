#pragma once

#include "core/errors/SystemExceptions.hpp"

#include <string>
#include <string_view>

namespace Quillhaven::QuillCore::QuillTasks {

/// The reason of a rejection for which no reason was given. A kind of operation-cancelled error, so it
/// belongs to the system family.
class TaskRejectedException : public ExceptionType<TaskRejectedException, OperationCanceledException> {
public:
    static constexpr std::string_view FullTypeName = "Quillhaven.QuillCore.QuillTasks.TaskRejectedException";
    static constexpr std::string_view WithoutReasonMessage = "Task rejected without reason submission";

    explicit TaskRejectedException(std::string message, ExceptionPtr inner = {})
        : ExceptionType(std::move(message), std::move(inner))
    {
    }
};

} // namespace Quillhaven::QuillCore::QuillTasks
