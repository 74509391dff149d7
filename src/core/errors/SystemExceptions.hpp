#pragma once

#include "core/errors/Exception.hpp"

#include <string>
#include <string_view>

namespace Quillhaven::QuillCore {

/// Root of the system family: errors of the runtime and of the base library, as opposed to application
/// errors. Also the type that foreign exceptions (std::bad_alloc, std::out_of_range ...) are turned into.
class SystemException : public ExceptionType<SystemException> {
public:
    static constexpr std::string_view FullTypeName = "System.SystemException";
    explicit SystemException(std::string message = "System error.", ExceptionPtr inner = {})
        : ExceptionType(std::move(message), std::move(inner))
    {
    }
    bool IsSystemFamily() const override { return true; }
};

/// An argument error; ParamName names the refused parameter (may be empty). what() (and so ToString()) appends
/// " (Parameter 'name')"; Message() is the text exactly as given.
class ArgumentException : public ExceptionType<ArgumentException, SystemException> {
public:
    static constexpr std::string_view FullTypeName = "System.ArgumentException";
    explicit ArgumentException(std::string message = "Value does not fall within the expected range.",
                               std::string paramName = {}, ExceptionPtr inner = {});

    const std::string& ParamName() const { return _paramName; }
    const char* what() const noexcept override { return _fullMessage.c_str(); }

private:
    std::string _paramName;
    std::string _fullMessage;
};

/// A missing argument: either names the parameter (message "Value cannot be null.") or carries a sentence.
class ArgumentNullException : public ExceptionType<ArgumentNullException, ArgumentException> {
public:
    static constexpr std::string_view FullTypeName = "System.ArgumentNullException";
    static constexpr std::string_view DefaultMessage = "Value cannot be null.";
    explicit ArgumentNullException(std::string paramName) : ExceptionType(std::string(DefaultMessage), std::move(paramName)) {}
    ArgumentNullException(std::string paramName, std::string message)
        : ExceptionType(std::move(message), std::move(paramName))
    {
    }
    /// The sentence form, naming no parameter.
    static ArgumentNullException WithMessage(std::string message) { return {std::string(), std::move(message)}; }
};

class ArgumentOutOfRangeException : public ExceptionType<ArgumentOutOfRangeException, ArgumentException> {
public:
    static constexpr std::string_view FullTypeName = "System.ArgumentOutOfRangeException";
    static constexpr std::string_view DefaultMessage = "Specified argument was out of the range of valid values.";
    explicit ArgumentOutOfRangeException(std::string paramName, std::string message = std::string(DefaultMessage))
        : ExceptionType(std::move(message), std::move(paramName))
    {
    }
};

#define QUILL_SYSTEM_EXCEPTION(Name, Base, FullName, DefaultText)                                                     \
    class Name : public ExceptionType<Name, Base> {                                                          \
    public:                                                                                                  \
        static constexpr std::string_view FullTypeName = FullName;                                              \
        explicit Name(std::string message = DefaultText, ExceptionPtr inner = {})                            \
            : ExceptionType(std::move(message), std::move(inner))                                            \
        {                                                                                                    \
        }                                                                                                    \
    }

// Texts are the defaults callers get when they give none; the dotted names are the ones reports carry.
QUILL_SYSTEM_EXCEPTION(InvalidOperationException, SystemException, "System.InvalidOperationException",
                       "Operation is not valid due to the current state of the object.");
QUILL_SYSTEM_EXCEPTION(ObjectDisposedException, InvalidOperationException, "System.ObjectDisposedException",
                       "Cannot access a disposed object.");
QUILL_SYSTEM_EXCEPTION(NullReferenceException, SystemException, "System.NullReferenceException",
                       "Object reference not set to an instance of an object.");
QUILL_SYSTEM_EXCEPTION(FormatException, SystemException, "System.FormatException",
                       "One of the identified items was in an invalid format.");
QUILL_SYSTEM_EXCEPTION(OperationCanceledException, SystemException, "System.OperationCanceledException",
                       "The operation was canceled.");
QUILL_SYSTEM_EXCEPTION(TaskCanceledException, OperationCanceledException, "System.Threading.Tasks.TaskCanceledException",
                       "A task was canceled.");
QUILL_SYSTEM_EXCEPTION(IOException, SystemException, "System.IO.IOException", "I/O error occurred.");
QUILL_SYSTEM_EXCEPTION(NotSupportedException, SystemException, "System.NotSupportedException",
                       "Specified method is not supported.");
QUILL_SYSTEM_EXCEPTION(KeyNotFoundException, SystemException, "System.Collections.Generic.KeyNotFoundException",
                       "The given key was not present in the dictionary.");
QUILL_SYSTEM_EXCEPTION(TimeoutException, SystemException, "System.TimeoutException", "The operation has timed out.");

#undef QUILL_SYSTEM_EXCEPTION

} // namespace Quillhaven::QuillCore
