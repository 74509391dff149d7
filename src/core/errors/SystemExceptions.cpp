/*
 * Builds the argument error's longer text once, at construction, so that what() can return a
 * pointer into it.
 */
#include "core/errors/SystemExceptions.hpp"

#include <fmt/format.h>

namespace Quillhaven::QuillCore {
namespace {

std::string WithParameter(const std::string& message, const std::string& paramName)
{
    // "Value cannot be null." with the name "e" gives "Value cannot be null. (Parameter 'e')".
    return paramName.empty() ? message : fmt::format("{0} (Parameter '{1}')", message, paramName);
}

} // namespace

ArgumentException::ArgumentException(std::string message, std::string paramName, ExceptionPtr inner)
    : ExceptionType(std::move(message), std::move(inner)),
      _paramName(std::move(paramName)),
      _fullMessage(WithParameter(Message(), _paramName))
{
}

} // namespace Quillhaven::QuillCore
