/*
 * Checks a computed parameter when it is built, without running its callback. What the callback
 * returns is therefore not examined until an event is being completed.
 */
#include "core/analytics/AnalyticsDynamicEventParameter.hpp"

#include "core/errors/SystemExceptions.hpp"

namespace Quillhaven::QuillCore::AnalyticsSystem {

// The arguments are moved into the members first, so the checks must read the members.
AnalyticsDynamicEventParameter::AnalyticsDynamicEventParameter(std::string key_, ValueFunc func_, std::string postfix_)
    : key(std::move(key_)), func(std::move(func_)), postfix(std::move(postfix_))
{
    if (key.empty()) {
        Raise(ArgumentNullException::WithMessage("key can not be null or empty!"));
    }
    if (!func) {
        Raise(ArgumentNullException::WithMessage("func can not be null!"));
    }
}

} // namespace Quillhaven::QuillCore::AnalyticsSystem
