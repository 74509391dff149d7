#pragma once

#include "core/analytics/AnalyticsDynamicEventParameter.hpp"
#include "core/analytics/IAnalyticsManager.hpp"
#include "core/analytics/RequiredEventParametersHolder.hpp"
#include "core/flogs/IFlogsManager.hpp"

#include <memory>
#include <optional>

namespace Quillhaven::QuillCore::AnalyticsSystem {

using AnalyticsDynamicParameters = ParameterMap<AnalyticsDynamicEventParameter>;

/// Completes each event with "type", the project's required parameters and the common parameters (an
/// event's own parameter of the same plain key wins; "type" is always added), hands it to the backend and
/// reports failures to the remote-log client. In the other direction, every error the remote-log client is
/// asked to report becomes an "errors" event, except the manager's own AnalyticsFaliedToSendEventException,
/// so that a failing report never produces an event about itself.
class AnalyticsManager : public IAnalyticsManager {
public:
    /// Refuses, in this order, a missing holder ("requiredEventParametersHolder can not be null!"), backend
    /// ("backend can not be null!") and flogs manager ("flogsManager can not be null!").
    AnalyticsManager(std::shared_ptr<const RequiredEventParametersHolder> requiredEventParametersHolder,
                     std::shared_ptr<IAnalyticsBackend> backend, Flogs::IFlogsManagerPtr flogsManager,
                     std::optional<AnalyticsParameters> commonFixedEventParameters = std::nullopt,
                     std::optional<AnalyticsDynamicParameters> commonDynamicEventParameters = std::nullopt);
    /// Unsubscribes from the flogs manager, which may outlive it.
    ~AnalyticsManager() override;
    AnalyticsManager(const AnalyticsManager&) = delete;
    AnalyticsManager& operator=(const AnalyticsManager&) = delete;

    /// Changes the event in place. Never raises: a completion error rejects with
    /// AnalyticsFaliedToSendEventException "Analytics unexcpected exception!", a backend failure with
    /// "Analytics backend failed to send event!"; either is also reported through the flogs manager.
    QuillTasks::QuillTaskPtr<> SendEvent(const IAnalyticsEventPtr& analyticsEvent) override;

    void FlogsManagerOnSendException(Flogs::IFlogsManager& sender, const ExceptionPtr& exception);
    void FlogsManagerOnSendCrash(Flogs::IFlogsManager& sender, const ExceptionPtr& exception);

    const std::optional<AnalyticsParameters>& CommonFixedEventParameters() const { return _commonFixedEventParameters; }

private:
    void SendErrorEvent(const ExceptionPtr& exception);

    std::shared_ptr<const RequiredEventParametersHolder> _requiredEventsParameters;
    std::shared_ptr<IAnalyticsBackend> _analyticsBackend;
    Flogs::IFlogsManagerPtr _flogsManager;
    std::optional<AnalyticsParameters> _commonFixedEventParameters;
    std::optional<AnalyticsDynamicParameters> _commonDynamicEventParameters;
    Engine::HandlerId _onSendExceptionId = 0;
    Engine::HandlerId _onSendCrashId = 0;
};

} // namespace Quillhaven::QuillCore::AnalyticsSystem
