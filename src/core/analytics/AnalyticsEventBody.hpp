#pragma once

#include "core/analytics/IAnalyticsEvent.hpp"
#include "core/utils/JsonLibrarySerializer.hpp"

#include <string>

namespace Quillhaven::QuillCore::AnalyticsSystem {

/// The statistics service's body for one event: a JSON array holding exactly one object whose members are
/// the parameters' full keys and values in parameter order, without whitespace (with a compact serializer),
/// UTF-8. Text values are JSON strings (quotation marks, backslashes and control characters escaped, all
/// else as it is), integers of every width decimal JSON integers, booleans true / false.
/// Two parameters with the same full key raise an argument error (duplicate key); text that is not valid
/// UTF-8 raises the serializer's SerializationException.
std::string WriteAnalyticsEventBody(const IAnalyticsEvent& analyticsEvent, const Utils::JsonLibrarySerializer& serializer);

} // namespace Quillhaven::QuillCore::AnalyticsSystem
