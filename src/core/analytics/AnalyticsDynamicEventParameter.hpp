#pragma once

#include "core/analytics/AnalyticsValue.hpp"

#include <functional>
#include <string>

namespace Quillhaven::QuillCore::AnalyticsSystem {

/// A parameter whose value is computed each time an event is completed.
struct AnalyticsDynamicEventParameter {
    using ValueFunc = std::function<AnalyticsValue()>;

    /// An empty key: "key can not be null or empty!"; an empty callback: "func can not be null!".
    AnalyticsDynamicEventParameter(std::string key, ValueFunc func, std::string postfix);

    /// Runs func now; a missing callback (or one returning std::monostate) gives a missing value.
    AnalyticsValue GetValue() const { return func ? func() : AnalyticsValue(); }
    std::string GetFullKey() const { return key + postfix; }

    std::string key;
    ValueFunc func;
    std::string postfix;
};

} // namespace Quillhaven::QuillCore::AnalyticsSystem
