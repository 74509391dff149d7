#include "core/analytics/AnalyticsConstants.hpp"

#include "core/analytics/BuildSettings.hpp"

namespace Quillhaven::QuillCore::AnalyticsSystem {

std::string AnalyticsConstants::StatsSendEndpointProd() { return BuildSettings::Current().StatisticsEndpointProduction; }

std::string AnalyticsConstants::StatsSendEndpointDev() { return BuildSettings::Current().StatisticsEndpointDevelopment; }

} // namespace Quillhaven::QuillCore::AnalyticsSystem
