/*
 * Wraps an AnalyticsManager for callers that work with event facades. SendEvent unwraps the
 * facade, lets the manager complete and send the event, and mirrors the outcome in a task of its
 * own. Errors are written to the engine console as well as given to the flogs manager, and they
 * reach the caller as a rejected task. Event facades created here share the same flogs manager.
 */
#include "core/analytics/AnalyticsManagerFacade.hpp"

#include "core/tasks/QuillTaskCompletionSource.hpp"
#include "engine/runtime/Console.hpp"

namespace Quillhaven::QuillCore::AnalyticsSystem {

// The inner manager gets a copy of flogsManager because the pointer is then moved into
// _flogsManager. Members are initialised in declaration order, so _analyticsManager must be
// declared before _flogsManager, or it would receive an emptied pointer. No dynamic common
// parameters are passed on.
AnalyticsManagerFacade::AnalyticsManagerFacade(std::shared_ptr<const RequiredEventParametersHolder> requiredEventParametersHolder,
                                               std::shared_ptr<IAnalyticsBackend> analyticsBackend,
                                               Flogs::IFlogsManagerPtr flogsManager,
                                               std::optional<AnalyticsParameters> commonFixedEventParametes)
    : _analyticsManager(std::make_unique<AnalyticsManager>(std::move(requiredEventParametersHolder),
                                                           std::move(analyticsBackend), flogsManager,
                                                           std::move(commonFixedEventParametes))),
      _flogsManager(std::move(flogsManager))
{
    if (!_flogsManager) {
        Raise(ArgumentNullException::WithMessage("flogsManager can not be null!"));
    }
}

void AnalyticsManagerFacade::SendExceptionToFlogs(const Flogs::IFlogsManagerPtr& flogsManager, const ExceptionPtr& e)
{
    if (!e) {
        return;
    }
    // The console comes first, so the error is visible locally even if the flogs manager refuses
    // it.
    Engine::Console::LogError(e->ToString());
    try {
        flogsManager->SendException(e);
    } catch (const std::exception& refused) {
        Engine::Console::LogError(std::string("Reporting the error failed: ") + refused.what());
    }
}

QuillTasks::QuillTaskPtr<> AnalyticsManagerFacade::SendEvent(const QuillAnalyticsEventFacadePtr& analyticsEventFacade)
{
    QuillTasks::QuillTaskCompletionSource<> result;
    Flogs::IFlogsManagerPtr flogs = _flogsManager;
    try {
        if (!analyticsEventFacade) {
            Raise(ArgumentNullException::WithMessage("analyticsEventFacade can not be null!"));
        }
        QuillTasks::QuillTaskPtr<> sent = _analyticsManager->SendEvent(analyticsEventFacade->analyticsEvent());
        // Weak for the same reason as in the manager: pending handlers must not keep the transport alive.
        std::weak_ptr<Flogs::IFlogsManager> weakFlogs = flogs;
        // Captures no this, so it can still run after the facade is destroyed; once the flogs
        // manager is gone it does nothing.
        auto report = [weakFlogs](const AggregateExceptionPtr& error) {
            if (auto alive = weakFlogs.lock()) {
                SendExceptionToFlogs(alive, error);
            }
        };
        sent->Fail(report);
        sent->Done([result]() mutable { result.Resolve(); });
        sent->Fail([report, result](const AggregateExceptionPtr& error) mutable {
            report(error);
            result.SetError(error);
        });
    } catch (...) {
        // The manager turns its own failures into a rejected task, so this mainly serves a null
        // facade, which is rejected in the same way and not thrown at the caller.
        ExceptionPtr error = ToException(std::current_exception());
        SendExceptionToFlogs(flogs, error);
        result.SetError(error);
    }
    return result.Task();
}

QuillAnalyticsEventFacadePtr AnalyticsManagerFacade::CreateQuillAnalyticsEventFacade() const
{
    return std::make_shared<QuillAnalyticsEventFacade>(_flogsManager);
}

} // namespace Quillhaven::QuillCore::AnalyticsSystem
