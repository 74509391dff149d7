#pragma once

#include "core/errors/StackTrace.hpp"

#include <concepts>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

namespace Quillhaven::QuillCore {

class Exception;
using ExceptionPtr = std::shared_ptr<const Exception>;

/// Root of the library's errors: a message, an optional inner error and the stack-trace text recorded when
/// the error was raised through Raise (empty for an error that was only created). Errors are values that
/// travel as shared pointers (a task's rejection reason) and are thrown as copies of their dynamic type.
class Exception : public std::exception {
public:
    explicit Exception(std::string message, ExceptionPtr inner = {});

    const std::string& Message() const { return _message; }
    const ExceptionPtr& InnerException() const { return _inner; }
    const std::string& StackTrace() const { return _stackTrace; }
    /// Set by Raise; an error created for a report and never raised keeps an empty trace.
    void SetStackTrace(std::string stackTrace) { _stackTrace = std::move(stackTrace); }

    const char* what() const noexcept override { return _message.c_str(); }

    /// True for the errors the runtime and the base library raise (argument, invalid-operation,
    /// null-reference, format, cancellation, I/O ...), which continuations let escape instead of rejecting.
    virtual bool IsSystemFamily() const { return false; }
    /// Full dotted type name, e.g. "System.ArgumentNullException".
    virtual std::string TypeName() const { return "System.Exception"; }
    /// The type name without its namespace.
    std::string ShortTypeName() const;
    virtual std::shared_ptr<Exception> Clone() const;
    /// Throws a copy of the dynamic type, keeping the recorded stack trace.
    [[noreturn]] virtual void Rethrow() const;
    /// "TypeName: what()", then the inner errors and the stack trace, one per line.
    virtual std::string ToString() const;

private:
    std::string _message;
    ExceptionPtr _inner;
    std::string _stackTrace;
};

/// Gives a subclass its Clone, Rethrow and TypeName: `class E : public ExceptionType<E, Base>` with
/// `static constexpr std::string_view FullTypeName = "...";` and `using ExceptionType::ExceptionType;`.
template <class Derived, class Base = Exception>
class ExceptionType : public Base {
public:
    using Base::Base;

    std::string TypeName() const override { return std::string(Derived::FullTypeName); }
    std::shared_ptr<Exception> Clone() const override
    {
        return std::make_shared<Derived>(static_cast<const Derived&>(*this));
    }
    [[noreturn]] void Rethrow() const override { throw static_cast<const Derived&>(*this); }
};

/// Records the current stack trace in the error, then throws it.
template <class E>
    requires std::derived_from<E, Exception>
[[noreturn]] void Raise(E error)
{
    error.SetStackTrace(CaptureStackTrace());
    throw error;
}

/// Throws a copy of the error's dynamic type with a freshly recorded stack trace.
[[noreturn]] void RaiseCopy(const Exception& error);

/// Turns a caught exception into a library error: library errors are cloned as they are (with their stack
/// trace); other standard exceptions become a system-family error carrying what(); anything else a
/// system-family error with a fixed text. Never returns null for a non-null exception_ptr.
std::shared_ptr<Exception> ToException(std::exception_ptr error);

} // namespace Quillhaven::QuillCore
