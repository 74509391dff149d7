#pragma once

#include "core/analytics/AnalyticsManager.hpp"
#include "core/analytics/QuillAnalyticsEventFacade.hpp"

#include <memory>
#include <optional>

namespace Quillhaven::QuillCore::AnalyticsSystem {

/// A manager whose sending never raises: every failure is written to the console, reported through the
/// flogs manager and ends in the returned task's rejection.
class AnalyticsManagerFacade {
public:
    /// The manager's own checks come first; then a missing flogs manager is refused
    /// ("flogsManager can not be null!").
    AnalyticsManagerFacade(std::shared_ptr<const RequiredEventParametersHolder> requiredEventParametersHolder,
                           std::shared_ptr<IAnalyticsBackend> analyticsBackend, Flogs::IFlogsManagerPtr flogsManager,
                           std::optional<AnalyticsParameters> commonFixedEventParametes = std::nullopt);

    QuillTasks::QuillTaskPtr<> SendEvent(const QuillAnalyticsEventFacadePtr& analyticsEventFacade);
    QuillAnalyticsEventFacadePtr CreateQuillAnalyticsEventFacade() const;

    /// Console error, then SendException on the flogs manager; an error raised by that call is written to
    /// the console too and goes no further.
    static void SendExceptionToFlogs(const Flogs::IFlogsManagerPtr& flogsManager, const ExceptionPtr& e);

    AnalyticsManager& Manager() { return *_analyticsManager; }

private:
    std::unique_ptr<AnalyticsManager> _analyticsManager;
    Flogs::IFlogsManagerPtr _flogsManager;
};

} // namespace Quillhaven::QuillCore::AnalyticsSystem
