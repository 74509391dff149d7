/*
 * Guards a fixed parameter at construction. The fields stay public, so a later assignment to them
 * is not checked again.
 */
#include "core/analytics/AnalyticsEventParameter.hpp"

#include "core/errors/SystemExceptions.hpp"

namespace Quillhaven::QuillCore::AnalyticsSystem {

// The checks read the members because the arguments have been moved from. The key is tested first,
// so it is the one reported when both are missing.
AnalyticsEventParameter::AnalyticsEventParameter(std::string key_, AnalyticsValue value_, std::string postfix_)
    : key(std::move(key_)), value(std::move(value_)), postfix(std::move(postfix_))
{
    if (key.empty()) {
        Raise(ArgumentNullException::WithMessage("key can not be null or empty!"));
    }
    if (IsMissing(value)) {
        Raise(ArgumentNullException::WithMessage("value can not be null or empty!"));
    }
}

} // namespace Quillhaven::QuillCore::AnalyticsSystem
