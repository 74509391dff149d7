/*
 * Builds the message texts of two parameter errors from the values given by the caller.
 */
#include "core/analytics/AnalyticsExceptions.hpp"

#include <fmt/format.h>

namespace Quillhaven::QuillCore::AnalyticsSystem {

// For key "level" with stored value "5" the message reads "Event already has parameter Key:level
// and value: 5".
AnalyticsEventParameterAlreadyExistsException::AnalyticsEventParameterAlreadyExistsException(std::string_view key,
                                                                                             std::string_view value)
    : ExceptionType(fmt::format("Event already has parameter Key:{0} and value: {1}", key, value))
{
}

// The type name comes before the key here; both are string views, so swapped arguments would still
// compile.
AnalyticsNotSupportedParameterTypeException::AnalyticsNotSupportedParameterTypeException(std::string_view typeName,
                                                                                         std::string_view key)
    : ExceptionType(fmt::format("Analitycs does not support type:{0} key:{1}", typeName, key))
{
}

} // namespace Quillhaven::QuillCore::AnalyticsSystem
