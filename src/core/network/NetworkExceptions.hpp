/*
 * Defines the errors with which a request can fail for reasons of its identifier, cancellation or
 * time, each as its own type so that handlers can tell them apart.
 */
#pragma once

#include "core/errors/Exception.hpp"

#include <string>
#include <string_view>

namespace Quillhaven::QuillCore::Network {

/// An identifier generator handed out the same identifier twice.
class IDDuplicationException : public ExceptionType<IDDuplicationException> {
public:
    static constexpr std::string_view FullTypeName = "Quillhaven.QuillCore.Network.IDDuplicationException";
    using ExceptionType::ExceptionType;
};

// IDRequestManager::CancelAllRequests sets this on the waiting tasks; a request cancelled there
// through its token ends by CancelTask instead.
class RequestCanceledException : public ExceptionType<RequestCanceledException> {
public:
    static constexpr std::string_view FullTypeName = "Quillhaven.QuillCore.Network.RequestCanceledException";
    explicit RequestCanceledException(std::string message = {}) : ExceptionType(std::move(message)) {}
};

class RequestTimeoutException : public ExceptionType<RequestTimeoutException> {
public:
    static constexpr std::string_view FullTypeName = "Quillhaven.QuillCore.Network.RequestTimeoutException";
    explicit RequestTimeoutException(std::string message = {}) : ExceptionType(std::move(message)) {}
};

} // namespace Quillhaven::QuillCore::Network
