#pragma once

#include "core/errors/AggregateException.hpp"
#include "core/errors/Exception.hpp"

#include <string>
#include <string_view>

namespace Quillhaven::QuillCore::AnalyticsSystem {

// The messages of these errors travel to the remote log service and into "errors" events, so their wording
// is part of what the services receive.

/// "Event already has parameter Key:{0} and value: {1}", {1} the text of the value already stored.
class AnalyticsEventParameterAlreadyExistsException : public ExceptionType<AnalyticsEventParameterAlreadyExistsException> {
public:
    static constexpr std::string_view FullTypeName =
        "Quillhaven.QuillCore.AnalyticsSystem.AnalyticsEventParameterAlreadyExistsException";
    AnalyticsEventParameterAlreadyExistsException(std::string_view key, std::string_view value);
};

/// "Analitycs does not support type:{0} key:{1}", {0} the full name of the value's type.
class AnalyticsNotSupportedParameterTypeException : public ExceptionType<AnalyticsNotSupportedParameterTypeException> {
public:
    static constexpr std::string_view FullTypeName =
        "Quillhaven.QuillCore.AnalyticsSystem.AnalyticsNotSupportedParameterTypeException";
    AnalyticsNotSupportedParameterTypeException(std::string_view typeName, std::string_view key);
};

/// The manager's own failure report. Its handlers ignore it, so that a failing report never produces an
/// event about itself.
class AnalyticsFaliedToSendEventException
    : public ExceptionType<AnalyticsFaliedToSendEventException, AggregateException> {
public:
    static constexpr std::string_view FullTypeName =
        "Quillhaven.QuillCore.AnalyticsSystem.AnalyticsFaliedToSendEventException";
    AnalyticsFaliedToSendEventException(std::string message, ExceptionPtr inner)
        : ExceptionType(std::move(message), std::vector<ExceptionPtr>{std::move(inner)})
    {
    }
};

/// Raised only by the backend's frame-driven transport.
class AnalyticsBackendNetworkException : public ExceptionType<AnalyticsBackendNetworkException> {
public:
    static constexpr std::string_view FullTypeName =
        "Quillhaven.QuillCore.AnalyticsSystem.AnalyticsBackendNetworkException";
    using ExceptionType::ExceptionType;
};

} // namespace Quillhaven::QuillCore::AnalyticsSystem
