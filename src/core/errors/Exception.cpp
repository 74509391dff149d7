/*
 * Copies, throws and prints the base error, and turns foreign exceptions into library errors.
 * RaiseCopy relies on Clone and Rethrow to keep the dynamic type, so a subclass needs both
 * overrides, which ExceptionType supplies.
 */
#include "core/errors/Exception.hpp"

#include "core/errors/SystemExceptions.hpp"

#include <fmt/format.h>

#include <exception>

namespace Quillhaven::QuillCore {

Exception::Exception(std::string message, ExceptionPtr inner)
    : _message(std::move(message)), _inner(std::move(inner))
{
}

std::string Exception::ShortTypeName() const
{
    std::string name = TypeName();
    const auto dot = name.rfind('.');
    // "System.IO.IOException" gives "IOException"; a name without a dot comes back whole.
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

std::shared_ptr<Exception> Exception::Clone() const
{
    return std::make_shared<Exception>(*this);
}

void Exception::Rethrow() const
{
    // Throws the static type, so a subclass without its own Rethrow would be cut down to
    // Exception.
    throw *this;
}

std::string Exception::ToString() const
{
    std::string text = fmt::format("{0}: {1}", TypeName(), what());
    if (_inner) {
        text += fmt::format(" ---> {0}\n   --- End of inner exception stack trace ---", _inner->ToString());
    }
    if (!_stackTrace.empty()) {
        text += '\n';
        text += _stackTrace;
    }
    return text;
}

void RaiseCopy(const Exception& error)
{
    // The new trace goes on a clone, since the caller's error is const and may be shared.
    std::shared_ptr<Exception> copy = error.Clone();
    copy->SetStackTrace(CaptureStackTrace());
    copy->Rethrow();
    // Every override throws; a subclass that forgot to would otherwise fall through here.
    std::terminate();
}

std::shared_ptr<Exception> ToException(std::exception_ptr error)
{
    if (!error) {
        return nullptr;
    }
    try {
        // Exception derives from std::exception, so its handler must stay first or library errors
        // would lose their type.
        std::rethrow_exception(error);
    } catch (const Exception& known) {
        return known.Clone();
    } catch (const std::exception& foreign) {
        return std::make_shared<SystemException>(foreign.what());
    } catch (...) {
        return std::make_shared<SystemException>("An error of unknown type was raised.");
    }
}

} // namespace Quillhaven::QuillCore
