#pragma once

#include "core/errors/Exception.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace Quillhaven::QuillCore::Flogs {

/// "Log too long to send, original size: {0} bytes". Raised through OnSendException only: the cut log is
/// sent, not this error.
class LogTooLongException : public ExceptionType<LogTooLongException> {
public:
    static constexpr std::string_view FullTypeName = "Quillhaven.QuillCore.Flogs.LogTooLongException";
    explicit LogTooLongException(std::uint64_t logSize);
    std::uint64_t LogSize() const { return _logSize; }

private:
    std::uint64_t _logSize;
};

/// "Got unexpected server responce: " followed by the answer's text. Shared by the remote-log clients and
/// the analytics backend.
class UnexpectedServerResponceException : public ExceptionType<UnexpectedServerResponceException> {
public:
    static constexpr std::string_view FullTypeName = "Quillhaven.QuillCore.Flogs.UnexpectedServerResponceException";
    explicit UnexpectedServerResponceException(const std::string& recponce)
        : ExceptionType("Got unexpected server responce: " + recponce)
    {
    }
};

} // namespace Quillhaven::QuillCore::Flogs
