#pragma once

#include "core/analytics/AnalyticsValue.hpp"

#include <string>

namespace Quillhaven::QuillCore::AnalyticsSystem {

/// One parameter of an event: stored under its plain key, named on the wire by its full key (the key
/// followed directly by the postfix, which may be empty).
struct AnalyticsEventParameter {
    /// An empty key: "key can not be null or empty!"; a missing value: "value can not be null or empty!"
    /// (both argument-null errors).
    AnalyticsEventParameter(std::string key, AnalyticsValue value, std::string postfix);

    std::string GetFullKey() const { return key + postfix; }

    std::string key;
    AnalyticsValue value;
    std::string postfix;
};

} // namespace Quillhaven::QuillCore::AnalyticsSystem
