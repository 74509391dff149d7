#pragma once

#include "core/analytics/AnalyticsValue.hpp"

#include <map>
#include <string>

namespace Statistics {

/// A sender of named events with plain parameters. Offered for other statistics backends; the game's
/// own events go through StatisticsManager.
class IStatisticsSender {
public:
    virtual ~IStatisticsSender() = default;
    virtual void SendEvent(const std::string& eventType,
                           const std::map<std::string, Quillhaven::QuillCore::AnalyticsSystem::AnalyticsValue>& parameters) = 0;
};

} // namespace Statistics
