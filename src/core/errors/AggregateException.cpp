/*
 * Builds one error from a list of errors and prints them all as one text. The two shorter
 * constructors delegate to the last one, which checks the list, hands its first element to the
 * base as the inner error and then keeps the list.
 */
#include "core/errors/AggregateException.hpp"

#include "core/errors/SystemExceptions.hpp"

#include <fmt/format.h>

namespace Quillhaven::QuillCore {
namespace {

// Works on a copy, so the constructor can still move its own list into _innerExceptions
// afterwards.
std::vector<ExceptionPtr> Checked(std::vector<ExceptionPtr> innerExceptions)
{
    for (const auto& inner : innerExceptions) {
        if (!inner) {
            Raise(ArgumentNullException("innerExceptions", "An element of innerExceptions was null."));
        }
    }
    return innerExceptions;
}

ExceptionPtr FirstOf(const std::vector<ExceptionPtr>& innerExceptions)
{
    // An empty list is accepted and leaves the error without an inner one.
    return innerExceptions.empty() ? nullptr : innerExceptions.front();
}

} // namespace

AggregateException::AggregateException(std::vector<ExceptionPtr> innerExceptions)
    : AggregateException(std::string(DefaultMessage), std::move(innerExceptions))
{
}

AggregateException::AggregateException(ExceptionPtr innerException)
    : AggregateException(std::vector<ExceptionPtr>{std::move(innerException)})
{
}

// The inner list is checked before the base is built, so a refused list never leaves half an error.
AggregateException::AggregateException(std::string message, std::vector<ExceptionPtr> innerExceptions)
    : ExceptionType(std::move(message), FirstOf(Checked(innerExceptions))),
      _innerExceptions(std::move(innerExceptions))
{
}

std::string AggregateException::ToString() const
{
    std::string text = fmt::format("{0}: {1}", TypeName(), Message());
    for (std::size_t i = 0; i < _innerExceptions.size(); ++i) {
        // No entry can be null here, because Checked refused such lists.
        text += fmt::format("\n ---> (Inner Exception #{0}) {1}<---", i, _innerExceptions[i]->ToString());
    }
    if (!StackTrace().empty()) {
        text += '\n';
        text += StackTrace();
    }
    return text;
}

} // namespace Quillhaven::QuillCore
