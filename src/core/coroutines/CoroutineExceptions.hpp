/*
 * Gives the coroutine code typed errors that a handler can tell apart, with the message composed
 * at construction and an optional inner error passed to the base. The manager raises the duplicate
 * error when it wraps a routine. The processor raises the wrong-state error from Pause and Resume,
 * and the two yield errors while it turns a yielded value into a wait.
 */
#pragma once

#include "core/coroutines/CoroutineState.hpp"
#include "core/errors/Exception.hpp"

#include <memory>
#include <string>
#include <string_view>

namespace Engine {
// A forward declaration is enough for the shared_ptr members and parameters below; the source file
// includes the full type.
class Routine;
}

namespace Quillhaven::QuillCore::CoroutineSystem {

// Pausing a Completed processor, for example, gives From() Completed and To() Paused.
class CoroutineWrongStateException : public ExceptionType<CoroutineWrongStateException> {
public:
    static constexpr std::string_view FullTypeName = "Quillhaven.QuillCore.CoroutineSystem.CoroutineWrongStateException";
    /// "Can't change coroutine state from {from} to {to}".
    CoroutineWrongStateException(CoroutineState from, CoroutineState to, ExceptionPtr inner = {});
    CoroutineState From() const { return _from; }
    CoroutineState To() const { return _to; }

private:
    CoroutineState _from;
    CoroutineState _to;
};

// Sameness is judged by the routine's Identity(), not by the pointer that holds it.
class DuplicateEnumeratorException : public ExceptionType<DuplicateEnumeratorException> {
public:
    static constexpr std::string_view FullTypeName = "Quillhaven.QuillCore.CoroutineSystem.DuplicateEnumeratorException";
    explicit DuplicateEnumeratorException(std::shared_ptr<Engine::Routine> enumerator, ExceptionPtr inner = {});
    const std::shared_ptr<Engine::Routine>& Enumerator() const { return _enumerator; }

private:
    // Shared ownership keeps the refused routine available for as long as the error is held.
    std::shared_ptr<Engine::Routine> _enumerator;
};

/// A yielded engine instruction the manager does not run. Instruction() is the instruction's full type name
/// (the engine yields several of them as plain values, so there is no object to keep).
class EngineYieldInstructionNotSupportedException : public ExceptionType<EngineYieldInstructionNotSupportedException> {
public:
    static constexpr std::string_view FullTypeName =
        "Quillhaven.QuillCore.CoroutineSystem.EngineYieldInstructionNotSupportedException";
    // {0} takes the instruction's name and {1} the replacement's, so their order must match the
    // arguments of the format call in the constructor.
    static constexpr std::string_view ExceptionMsg = "Coroutine manager doesn't support: {0}. Use Quill analogue {1}";

    explicit EngineYieldInstructionNotSupportedException(std::string instruction, std::string analogueType = {},
                                                         ExceptionPtr inner = {});
    const std::string& Instruction() const { return _instruction; }

private:
    std::string _instruction;
};

// Raised when the yielded object is itself an ICoroutineProcessor; the message is fixed and the
// object is not kept.
class UsingCoroutineProcessorInYieldingException : public ExceptionType<UsingCoroutineProcessorInYieldingException> {
public:
    static constexpr std::string_view FullTypeName =
        "Quillhaven.QuillCore.CoroutineSystem.UsingCoroutineProcessorInYieldingException";
    static constexpr std::string_view ErrorMessage =
        "You are not allow use IProcessor in yieldinig. Looks like you don't understand what you doing";

    explicit UsingCoroutineProcessorInYieldingException(ExceptionPtr inner = {})
        : ExceptionType(std::string(ErrorMessage), std::move(inner))
    {
    }
};

} // namespace Quillhaven::QuillCore::CoroutineSystem
