/*
 * Checks and stores the fixed parameters once, at construction, and answers later lookups from
 * that store. The constructor refuses empty input before it stores anything, and the text getters
 * in the header go through TextOf, which reads the same container by key.
 */
#include "core/analytics/RequiredEventParametersHolder.hpp"

#include "core/analytics/AnalyticsConstants.hpp"

#include <fmt/format.h>

namespace Quillhaven::QuillCore::AnalyticsSystem {

RequiredEventParametersHolder::RequiredEventParametersHolder(std::string project, std::string os,
                                                             std::string buildVersion, std::optional<std::string> site,
                                                             std::optional<std::string> environment,
                                                             std::optional<std::string> visitType)
{
    if (project.empty()) {
        Raise(ArgumentNullException::WithMessage("project can not be null or empty!"));
    }
    if (os.empty()) {
        Raise(ArgumentNullException::WithMessage("os can not be null or empty!"));
    }
    if (buildVersion.empty()) {
        Raise(ArgumentNullException::WithMessage("buildVersion can not be null or empty!"));
    }
    // Copies the key and postfix into owned strings; the value is moved, so project and the others
    // must not be read after their add call.
    auto add = [this](std::string_view key, std::string value, std::string_view postfix) {
        _requiredFixedEventParameters.Set(
            AnalyticsEventParameter(std::string(key), std::move(value), std::string(postfix)));
    };
    add(AnalyticsConstants::ProjectKey, std::move(project), "");
    add(AnalyticsConstants::BuildVersionKey, std::move(buildVersion), AnalyticsConstants::BuildVersionPostfix);
    // Version is this class's constant "2", not the caller's buildVersion, which sits under its
    // own key.
    add(AnalyticsConstants::VersionKey, std::string(Version), "");
    // Only absence skips an optional parameter: one given as an empty string is still stored.
    if (environment) {
        add(AnalyticsConstants::EnvironmentKey, std::move(*environment), "");
    }
    if (site) {
        add(AnalyticsConstants::SiteKey, std::move(*site), "");
    }
    if (visitType) {
        add(AnalyticsConstants::VisitTypeKey, std::move(*visitType), "");
    }
}

std::optional<std::string> RequiredEventParametersHolder::TextOf(std::string_view key) const
{
    const AnalyticsEventParameter* parameter = _requiredFixedEventParameters.Find(key);
    // An optional left out at construction ends here: with no site given, Site() raises instead of
    // returning nullopt.
    if (parameter == nullptr) {
        Raise(KeyNotFoundException(fmt::format("The given key '{0}' was not present in the dictionary.", key)));
    }
    if (const auto* text = std::get_if<std::string>(&parameter->value)) {
        return *text;
    }
    return std::nullopt;
}

} // namespace Quillhaven::QuillCore::AnalyticsSystem
