#pragma once

#include <cstdint>
#include <string_view>

namespace Quillhaven::QuillCore::CoroutineSystem {

enum class CoroutineState : std::int32_t {
    NotStarted = 0,
    InProgress = 1,
    Paused = 2,
    Stopped = 3,
    Completed = 4,
};

/// "NotStarted", "InProgress", ...: the texts error messages print for a state.
std::string_view StateName(CoroutineState state);

/// Stopped or Completed: a processor in these states never runs again.
constexpr bool IsFinished(CoroutineState state)
{
    return state == CoroutineState::Stopped || state == CoroutineState::Completed;
}

} // namespace Quillhaven::QuillCore::CoroutineSystem
