#pragma once

#include "core/analytics/AnalyticsConstants.hpp"
#include "core/analytics/IAnalyticsEvent.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace Quillhaven::QuillCore::AnalyticsSystem {

/// The parameters every event of a project carries: "project", "version" ("/pd16"), "v" = Version, then
/// "env", "site" and "visit_type" when given.
class RequiredEventParametersHolder {
public:
    static constexpr std::string_view Version = "2";

    /// Refuses, in this order, an empty project, os or build version with argument-null errors
    /// "project can not be null or empty!", "os can not be null or empty!", "buildVersion can not be null or
    /// empty!". The os text is checked but, as the service expects, not sent.
    RequiredEventParametersHolder(std::string project, std::string os, std::string buildVersion,
                                  std::optional<std::string> site = std::nullopt,
                                  std::optional<std::string> environment = std::nullopt,
                                  std::optional<std::string> visitType = std::nullopt);

    const AnalyticsParameters& RequiredFixedEventParameters() const { return _requiredFixedEventParameters; }

    // The text stored under "project", "site", "env", "visit_type", "os" and "version"; nullopt when the
    // stored value is not a text; a key that was not stored raises a key-not-found error.
    std::optional<std::string> Project() const { return TextOf(AnalyticsConstants::ProjectKey); }
    std::optional<std::string> Site() const { return TextOf(AnalyticsConstants::SiteKey); }
    std::optional<std::string> Environment() const { return TextOf(AnalyticsConstants::EnvironmentKey); }
    std::optional<std::string> VisitType() const { return TextOf(AnalyticsConstants::VisitTypeKey); }
    std::optional<std::string> OS() const { return TextOf(AnalyticsConstants::OSKey); }
    std::optional<std::string> BuildVersion() const { return TextOf(AnalyticsConstants::BuildVersionKey); }

private:
    std::optional<std::string> TextOf(std::string_view key) const;

    AnalyticsParameters _requiredFixedEventParameters;
};

} // namespace Quillhaven::QuillCore::AnalyticsSystem
