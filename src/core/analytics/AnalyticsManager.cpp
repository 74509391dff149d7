/*
 * Completes events, passes them to the backend and links the result to the remote log in both
 * directions. SendEvent fills in the parameters the event lacks, registers it and returns a task
 * settled by the backend's answer. Failures are wrapped in the manager's own exception type and
 * given to the flogs manager, which calls back into this class for errors it sends. That callback
 * turns other errors into events that run through SendEvent again, and drops the manager's own
 * type to break the circle.
 */
#include "core/analytics/AnalyticsManager.hpp"

#include "core/analytics/AnalyticsExceptions.hpp"
#include "core/analytics/QuillAnalyticsErrorEvent.hpp"
#include "core/tasks/QuillTaskCompletionSource.hpp"
#include "engine/runtime/Console.hpp"

namespace Quillhaven::QuillCore::AnalyticsSystem {

namespace {

/// Reports without ever raising: a client that refuses the report (an error without stack trace, which
/// the manager's own errors are) must not turn a lost event into a failing caller.
void SafeSendException(const Flogs::IFlogsManagerPtr& flogs, const ExceptionPtr& error)
{
    // Failures reach the flogs manager from inside a catch block and from a task handler, where a
    // second exception would keep the result from being settled.
    try {
        flogs->SendException(error);
    } catch (const std::exception& refused) {
        Engine::Console::LogWarning(std::string("Analytics could not report a failure: ") + refused.what());
    }
}

} // namespace

AnalyticsManager::AnalyticsManager(std::shared_ptr<const RequiredEventParametersHolder> requiredEventParametersHolder,
                                   std::shared_ptr<IAnalyticsBackend> backend, Flogs::IFlogsManagerPtr flogsManager,
                                   std::optional<AnalyticsParameters> commonFixedEventParameters,
                                   std::optional<AnalyticsDynamicParameters> commonDynamicEventParameters)
    : _requiredEventsParameters(std::move(requiredEventParametersHolder)), _analyticsBackend(std::move(backend)),
      _flogsManager(std::move(flogsManager)), _commonFixedEventParameters(std::move(commonFixedEventParameters)),
      _commonDynamicEventParameters(std::move(commonDynamicEventParameters))
{
    if (!_requiredEventsParameters) {
        Raise(ArgumentNullException::WithMessage("requiredEventParametersHolder can not be null!"));
    }
    if (!_analyticsBackend) {
        Raise(ArgumentNullException::WithMessage("backend can not be null!"));
    }
    if (!_flogsManager) {
        Raise(ArgumentNullException::WithMessage("flogsManager can not be null!"));
    }
    // Subscribing comes after the checks, since the handlers hold a raw this and a constructor
    // that raises never reaches the destructor that removes them.
    _onSendExceptionId = _flogsManager->AddOnSendException(
        [this](Flogs::IFlogsManager& sender, const ExceptionPtr& e) { FlogsManagerOnSendException(sender, e); });
    _onSendCrashId = _flogsManager->AddOnSendCrash(
        [this](Flogs::IFlogsManager& sender, const ExceptionPtr& e) { FlogsManagerOnSendCrash(sender, e); });
}

AnalyticsManager::~AnalyticsManager()
{
    // Both handlers must go before the members do, or a later report would call into a destroyed
    // manager.
    _flogsManager->RemoveOnSendException(_onSendExceptionId);
    _flogsManager->RemoveOnSendCrash(_onSendCrashId);
}

QuillTasks::QuillTaskPtr<> AnalyticsManager::SendEvent(const IAnalyticsEventPtr& analyticsEvent)
{
    // The handlers below capture this source and not the manager, so a request may finish after
    // the manager is gone.
    QuillTasks::QuillTaskCompletionSource<> result;
    try {
        if (!analyticsEvent) {
            Raise(ArgumentNullException::WithMessage("analyticsEvent can not be null!"));
        }
        IAnalyticsEvent& event = *analyticsEvent;
        // Added before the other groups, so a required or common parameter with the key "type" is
        // skipped by the checks below.
        event.AddEventParameter(std::string(AnalyticsConstants::TypeKey), event.EventType(), "", false);
        // Precedence follows the order of the loops: the event's own parameters, then required,
        // common fixed and common dynamic ones. If the event has "level" and the common fixed set
        // has it too, the event's value stays.
        for (const AnalyticsEventParameter& parameter : _requiredEventsParameters->RequiredFixedEventParameters()) {
            if (!event.EventParameters().Contains(parameter.key)) {
                event.AddEventParameter(parameter, false);
            }
        }
        if (_commonFixedEventParameters) {
            for (const AnalyticsEventParameter& parameter : *_commonFixedEventParameters) {
                if (!event.EventParameters().Contains(parameter.key)) {
                    event.AddEventParameter(parameter, false);
                }
            }
        }
        if (_commonDynamicEventParameters) {
            for (const AnalyticsDynamicEventParameter& parameter : *_commonDynamicEventParameters) {
                // The callback runs only when the key is absent. As the event is changed in place,
                // sending the same object twice keeps the value computed the first time. A
                // callback that raises ends in the catch below, and the event is not registered.
                if (!event.EventParameters().Contains(parameter.key)) {
                    event.AddEventParameter(parameter.key, parameter.GetValue(), parameter.postfix, false);
                }
            }
        }

        QuillTasks::QuillTaskPtr<> sent = _analyticsBackend->RegisterEvent(analyticsEvent);
        sent->Done([result]() mutable { result.Resolve(); });
        // Weak: a request still in flight holds this handler, and the flogs manager holds the connection
        // that holds the request; a strong reference would keep all of them alive for good.
        sent->Fail([result, weakFlogs = std::weak_ptr<Flogs::IFlogsManager>(_flogsManager)](
                       const AggregateExceptionPtr& error) mutable {
            // The backend's error is kept as the inner exception. If the flogs manager is already
            // gone, the failure is still delivered through the returned task.
            auto failure = std::make_shared<AnalyticsFaliedToSendEventException>("Analytics backend failed to send event!", error);
            if (auto flogs = weakFlogs.lock()) {
                SafeSendException(flogs, failure);
            }
            result.SetError(failure);
        });
    } catch (...) {
        // Reached for a null event, a failed completion or a backend that raises at once instead
        // of returning a task; the strong pointer is fine here because nothing is stored.
        auto failure = std::make_shared<AnalyticsFaliedToSendEventException>("Analytics unexcpected exception!",
                                                                             ToException(std::current_exception()));
        SafeSendException(_flogsManager, failure);
        result.SetError(failure);
    }
    return result.Task();
}

void AnalyticsManager::FlogsManagerOnSendException(Flogs::IFlogsManager&, const ExceptionPtr& exception)
{
    SendErrorEvent(exception);
}

void AnalyticsManager::FlogsManagerOnSendCrash(Flogs::IFlogsManager&, const ExceptionPtr& exception)
{
    SendErrorEvent(exception);
}

void AnalyticsManager::SendErrorEvent(const ExceptionPtr& exception)
{
    if (!exception) {
        Raise(ArgumentNullException::WithMessage("exception can not be null!"));
    }
    // Without this return, a failed send would be reported, the report would raise a new event,
    // and that event could fail in the same way without end.
    if (dynamic_cast<const AnalyticsFaliedToSendEventException*>(exception.get()) != nullptr) {
        return;
    }
    auto errorEvent = std::make_shared<QuillAnalyticsErrorEvent>();
    errorEvent->SetException(*exception);
    errorEvent->SetDescription(exception->Message());
    // The returned task is dropped on purpose: SendEvent has its own failure reporting, and nobody
    // waits for an error event.
    SendEvent(errorEvent);
}

} // namespace Quillhaven::QuillCore::AnalyticsSystem
