/*
 * Puts the original log size in bytes into the error's text and keeps it for LogSize().
 */
#include "core/flogs/FlogsExceptions.hpp"

#include <fmt/format.h>

namespace Quillhaven::QuillCore::Flogs {

LogTooLongException::LogTooLongException(std::uint64_t logSize)
    : ExceptionType(fmt::format("Log too long to send, original size: {0} bytes", logSize)), _logSize(logSize)
{
}

} // namespace Quillhaven::QuillCore::Flogs
