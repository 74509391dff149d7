#pragma once

#include "core/analytics/IAnalyticsEvent.hpp"
#include "core/tasks/IQuillTask.hpp"

#include <memory>

namespace Quillhaven::QuillCore::AnalyticsSystem {

using IAnalyticsEventPtr = std::shared_ptr<IAnalyticsEvent>;

/// Completes events and sends them. The returned task tells the outcome; nobody has to wait for it.
class IAnalyticsManager {
public:
    virtual ~IAnalyticsManager() = default;
    virtual QuillTasks::QuillTaskPtr<> SendEvent(const IAnalyticsEventPtr& analyticsEvent) = 0;
};

/// Carries a completed event to wherever it goes.
class IAnalyticsBackend {
public:
    virtual ~IAnalyticsBackend() = default;
    virtual QuillTasks::QuillTaskPtr<> RegisterEvent(const IAnalyticsEventPtr& iEvent) = 0;
};

} // namespace Quillhaven::QuillCore::AnalyticsSystem
