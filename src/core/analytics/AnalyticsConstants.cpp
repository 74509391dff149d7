/*
 * Both addresses are looked up in the current build settings and returned as copies, so a caller
 * may keep or move the string freely.
 */
#include "core/analytics/AnalyticsConstants.hpp"

#include "core/build/BuildSettings.hpp"

namespace Quillhaven::QuillCore::AnalyticsSystem {

std::string AnalyticsConstants::StatsSendEndpointProd() { return BuildUtils::BuildSettings::Current().StatisticsEndpointProduction; }

std::string AnalyticsConstants::StatsSendEndpointDev() { return BuildUtils::BuildSettings::Current().StatisticsEndpointDevelopment; }

} // namespace Quillhaven::QuillCore::AnalyticsSystem
