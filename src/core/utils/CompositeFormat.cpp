/*
 * Turns a failed message format into a FormatException that quotes the format text and the reason
 * passed in.
 */
#include "core/utils/CompositeFormat.hpp"

#include "core/errors/Exception.hpp"
#include "core/errors/SystemExceptions.hpp"

namespace Quillhaven::QuillCore::Utils {

void RaiseCompositeFormatError(std::string_view format, const char* reason)
{
    Raise(FormatException(fmt::format("Input string was not in a correct format: '{}' ({})", format, reason)));
}

} // namespace Quillhaven::QuillCore::Utils
