/*
 * Builds the message texts and moves the related data into the errors.
 */
#include "core/coroutines/CoroutineExceptions.hpp"

#include "engine/runtime/Routine.hpp"

#include <fmt/format.h>

namespace Quillhaven::QuillCore::CoroutineSystem {

std::string_view StateName(CoroutineState state)
{
    switch (state) {
    case CoroutineState::NotStarted:
        return "NotStarted";
    case CoroutineState::InProgress:
        return "InProgress";
    case CoroutineState::Paused:
        return "Paused";
    case CoroutineState::Stopped:
        return "Stopped";
    case CoroutineState::Completed:
        return "Completed";
    }
    // Reached only by a value outside the named states, such as one cast from an integer; the
    // message can then still be built.
    return "Unknown";
}

CoroutineWrongStateException::CoroutineWrongStateException(CoroutineState from, CoroutineState to, ExceptionPtr inner)
    : ExceptionType("Can't change coroutine state from " + std::string(StateName(from)) + " to " +
                        std::string(StateName(to)),
                    std::move(inner)),
      _from(from),
      _to(to)
{
}

DuplicateEnumeratorException::DuplicateEnumeratorException(std::shared_ptr<Engine::Routine> enumerator, ExceptionPtr inner)
    : ExceptionType("Can't add same enumerator twice", std::move(inner)), _enumerator(std::move(enumerator))
{
}

// The base is initialised before the member, so the message is formatted from instruction before
// the move below empties it. Because of fmt::runtime the placeholders are checked when the error
// is raised, so a bad edit to ExceptionMsg still builds and then throws a format error here.
EngineYieldInstructionNotSupportedException::EngineYieldInstructionNotSupportedException(std::string instruction,
                                                                                         std::string analogueType,
                                                                                         ExceptionPtr inner)
    : ExceptionType(fmt::format(fmt::runtime(ExceptionMsg), instruction, analogueType), std::move(inner)),
      _instruction(std::move(instruction))
{
}

} // namespace Quillhaven::QuillCore::CoroutineSystem
