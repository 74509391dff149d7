#pragma once

#include "core/errors/Exception.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace Quillhaven::QuillCore {

/// An error made of other errors, in order. A rejected task carries one; InnerException() is the first
/// inner error. Not part of the system family.
class AggregateException : public ExceptionType<AggregateException> {
public:
    static constexpr std::string_view FullTypeName = "System.AggregateException";
    static constexpr std::string_view DefaultMessage = "One or more errors occurred.";

    /// Refuses a missing inner error with an argument-null error naming "innerExceptions".
    explicit AggregateException(std::vector<ExceptionPtr> innerExceptions);
    explicit AggregateException(ExceptionPtr innerException);
    AggregateException(std::string message, std::vector<ExceptionPtr> innerExceptions);

    const std::vector<ExceptionPtr>& InnerExceptions() const { return _innerExceptions; }
    std::string ToString() const override;

private:
    std::vector<ExceptionPtr> _innerExceptions;
};

using AggregateExceptionPtr = std::shared_ptr<const AggregateException>;

} // namespace Quillhaven::QuillCore
