#pragma once

#include <cstdint>
#include <string_view>

namespace Quillhaven::QuillCore::QuillTasks {

enum class QuillTaskStatus : std::int32_t {
    Pending = 0,
    Rejected = 1,
    Resolved = 2,
};

/// Internal to continuations: what a continuation is waiting for.
enum class ContinuationTaskState : std::int32_t {
    WaitFirstComplete = 0,   ///< the predecessor
    WaitSecondComplete = 1,  ///< the task the callback returned
    Completed = 2,           ///< completed or disposed; further notifications are refused
};

/// "Pending", "Rejected", "Resolved": the texts error messages print for a status.
std::string_view StatusName(QuillTaskStatus status);
std::string_view StateName(ContinuationTaskState state);

} // namespace Quillhaven::QuillCore::QuillTasks
