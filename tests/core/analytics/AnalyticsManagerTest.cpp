/*
 * Pins down how an analytics manager completes an event, hands it to a backend and reports
 * failures. A send adds the type, required, fixed and dynamic parameters to the event object
 * itself, then registers it with the backend; a failure in either step rejects the task and is
 * reported to the remote-log client. The manager also listens to that client and turns errors
 * reported there into "errors" events, so the tests check that its own failures do not feed back
 * into it. The scripted backend finishes at once, so nothing has to be pumped. The facade tests
 * cover the wrappers, whose setters and sends report errors instead of raising them.
 */
#include "core/analytics/AnalyticsManager.hpp"

#include "core/analytics/AnalyticsExceptions.hpp"
#include "core/analytics/AnalyticsManagerFacade.hpp"
#include "core/analytics/QuillAnalyticsBackend.hpp"
#include "core/analytics/QuillAnalyticsErrorEvent.hpp"
#include "core/flogs/FlogsExceptions.hpp"

#include "common/ConsoleCapture.hpp"
#include "core/analytics/AnalyticsTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace Quillhaven::QuillCore;
using namespace Quillhaven::QuillCore::AnalyticsSystem;
using AnalyticsTest::MessageOf;
using AnalyticsTest::Reason;
using AnalyticsTest::RecordingFlogs;
using QuillTasks::QuillTaskStatus;

/// Keeps every event it is given; resolves or rejects as told.
class ScriptedBackend : public IAnalyticsBackend {
public:
    // The event is stored before the outcome is chosen, so a rejected event still counts in
    // `events`. The returned task is already finished, which lets the tests read its status
    // straight after a send.
    QuillTasks::QuillTaskPtr<> RegisterEvent(const IAnalyticsEventPtr& iEvent) override
    {
        events.push_back(iEvent);
        QuillTasks::QuillTaskCompletionSource<> source;
        if (failWith) {
            source.SetError(failWith);
        } else {
            source.Resolve();
        }
        return source.Task();
    }
    std::vector<IAnalyticsEventPtr> events;
    ExceptionPtr failWith;
};

// Lists each key joined with its postfix, in stored order: key "session_id" with postfix "/ui64"
// gives "session_id/ui64". Comparing whole lists therefore checks the order as well as the
// content.
std::vector<std::string> FullKeys(const IAnalyticsEvent& event)
{
    std::vector<std::string> keys;
    for (const auto& parameter : event.EventParameters()) {
        keys.push_back(parameter.GetFullKey());
    }
    return keys;
}

// Looks the parameter up by its bare key, without the postfix. The "<absent>" marker keeps a
// missing parameter apart from one whose text is empty.
std::string TextOf(const IAnalyticsEvent& event, std::string_view key)
{
    const AnalyticsEventParameter* parameter = event.EventParameters().Find(key);
    return parameter == nullptr ? "<absent>" : ValueText(parameter->value);
}

class AnalyticsManagerTest : public ::testing::Test {
protected:
    // Builds the manager on the shared holder, backend and log client. The reference is valid
    // until the next call or until `manager` is reset. The backend stays shared, so a test may set
    // `failWith` before or after this call.
    AnalyticsManager& Manager(std::optional<AnalyticsParameters> fixed = std::nullopt,
                              std::optional<AnalyticsDynamicParameters> dynamic = std::nullopt)
    {
        manager = std::make_unique<AnalyticsManager>(holder, backend, flogs, std::move(fixed), std::move(dynamic));
        return *manager;
    }

    TestCommon::ConsoleCapture console;
    std::shared_ptr<RequiredEventParametersHolder> holder =
        std::make_shared<RequiredEventParametersHolder>("proj", "Android", "1.0");
    std::shared_ptr<ScriptedBackend> backend = std::make_shared<ScriptedBackend>();
    std::shared_ptr<RecordingFlogs> flogs = std::make_shared<RecordingFlogs>();
    // Declared last, so it is destroyed first, while the fixture still holds the log client it
    // listens to.
    std::unique_ptr<AnalyticsManager> manager;
};

TEST_F(AnalyticsManagerTest, ConstructorRefusesMissingPartsInOrder)
{
    // Each call supplies one more valid part than the one before, so the messages show the
    // checking order: holder, backend, log client.
    EXPECT_EQ(MessageOf([&] { AnalyticsManager(nullptr, nullptr, nullptr); }),
              "requiredEventParametersHolder can not be null!");
    EXPECT_EQ(MessageOf([&] { AnalyticsManager(holder, nullptr, nullptr); }), "backend can not be null!");
    EXPECT_EQ(MessageOf([&] { AnalyticsManager(holder, backend, nullptr); }), "flogsManager can not be null!");
}

TEST_F(AnalyticsManagerTest, CompletesWithTypeRequiredFixedThenDynamicParameters)
{
    AnalyticsParameters fixed;
    fixed.Set(AnalyticsEventParameter("uid", std::string("u"), "/s"));
    fixed.Set(AnalyticsEventParameter("env", std::string("Android"), "/s"));
    AnalyticsDynamicParameters dynamic;
    int reads = 0;
    // The counter goes up on every read, so it shows both when and how often the manager asks for
    // the value.
    dynamic.Set(AnalyticsDynamicEventParameter("tick", [&reads] { return AnalyticsValue(++reads); }, "/ui32"));
    AnalyticsManager& m = Manager(fixed, dynamic);

    auto event = std::make_shared<QuillAnalyticsEvent>("session_start");
    event->AddEventParameter("session_id", 3, "/ui64", false);
    auto task = m.SendEvent(event);

    EXPECT_EQ(task->Status(), QuillTaskStatus::Resolved);
    // The event's own parameter stays in front, followed by the type, the three required ones, the
    // fixed ones in the order they were set, and the dynamic one.
    EXPECT_EQ(FullKeys(*event), (std::vector<std::string>{"session_id/ui64", "type", "project", "version/pd16", "v",
                                                          "uid/s", "env/s", "tick/ui32"}));
    EXPECT_EQ(TextOf(*event, "type"), "session_start");
    EXPECT_EQ(TextOf(*event, "tick"), "1");
    m.SendEvent(std::make_shared<QuillAnalyticsEvent>("again"));
    // One read per sent event: the value is neither cached nor read twice for a single send.
    EXPECT_EQ(reads, 2);
}

TEST_F(AnalyticsManagerTest, AnEventsOwnParameterWinsOverRequiredAndCommonOnes)
{
    AnalyticsParameters fixed;
    fixed.Set(AnalyticsEventParameter("uid", std::string("common"), "/s"));
    AnalyticsManager& m = Manager(fixed);
    auto event = std::make_shared<QuillAnalyticsEvent>("e");
    // "project" clashes with a required parameter and "uid" with a fixed one. Neither clash is an
    // error, unlike a clash on "type".
    event->AddEventParameter("project", std::string("own"), "", false);
    event->AddEventParameter("uid", std::string("mine"), "/td8", false);
    m.SendEvent(event);
    EXPECT_EQ(TextOf(*event, "project"), "own");
    EXPECT_EQ(TextOf(*event, "uid"), "mine");
    // The whole parameter is kept, not just its value: the postfix is still "/td8" and not the
    // common "/s".
    EXPECT_EQ(event->EventParameters().Find("uid")->postfix, "/td8");
}

TEST_F(AnalyticsManagerTest, AHandAddedTypeFailsTheCompletionAndIsReported)
{
    AnalyticsManager& m = Manager();
    auto event = std::make_shared<QuillAnalyticsEvent>("e");
    // The manager adds "type" itself and refuses an event that already has it, so an own value
    // does not win here as it does for "project".
    event->AddEventParameter("type", std::string("mine"), "", false);
    auto task = m.SendEvent(event);

    ASSERT_EQ(task->Status(), QuillTaskStatus::Rejected);
    auto reason = Reason(task);
    ASSERT_TRUE(std::dynamic_pointer_cast<const AnalyticsFaliedToSendEventException>(reason));
    EXPECT_EQ(reason->Message(), "Analytics unexcpected exception!");
    // The outer error has a fixed text; the actual cause, with the clashing key and value, is the
    // inner exception.
    EXPECT_EQ(reason->InnerException()->Message(), "Event already has parameter Key:type and value: mine");
    ASSERT_EQ(flogs->reported.size(), 1u);
    EXPECT_EQ(flogs->reported[0], reason);
    // Completion comes before the backend call, so an event that cannot be completed never gets
    // there.
    EXPECT_TRUE(backend->events.empty());
}

TEST_F(AnalyticsManagerTest, SendingTheSameEventTwiceFailsOnType)
{
    AnalyticsManager& m = Manager();
    // The first send writes "type" into this very object, so the second finds it already there. An
    // event object can be sent only once.
    auto event = std::make_shared<QuillAnalyticsEvent>("e");
    EXPECT_EQ(m.SendEvent(event)->Status(), QuillTaskStatus::Resolved);
    auto second = m.SendEvent(event);
    ASSERT_EQ(second->Status(), QuillTaskStatus::Rejected);
    EXPECT_EQ(Reason(second)->Message(), "Analytics unexcpected exception!");
    EXPECT_EQ(backend->events.size(), 1u);
}

TEST_F(AnalyticsManagerTest, MissingEventOrDynamicValueIsReportedNotRaised)
{
    AnalyticsDynamicParameters dynamic;
    // An empty value is refused when it is read, which happens during the send and not when the
    // parameter is set.
    dynamic.Set(AnalyticsDynamicEventParameter("none", [] { return AnalyticsValue(); }, "/s"));
    AnalyticsManager& m = Manager(std::nullopt, dynamic);

    auto nothing = m.SendEvent(nullptr);
    ASSERT_EQ(nothing->Status(), QuillTaskStatus::Rejected);
    EXPECT_EQ(Reason(nothing)->InnerException()->Message(), "analyticsEvent can not be null!");

    auto missing = m.SendEvent(std::make_shared<QuillAnalyticsEvent>("e"));
    ASSERT_EQ(missing->Status(), QuillTaskStatus::Rejected);
    EXPECT_EQ(Reason(missing)->InnerException()->Message(), "value can not be null!");
    // One report for each of the two failed sends.
    EXPECT_EQ(flogs->reported.size(), 2u);
}

TEST_F(AnalyticsManagerTest, BackendFailureRejectsReportsAndMakesNoErrorsEvent)
{
    backend->failWith = std::make_shared<Flogs::UnexpectedServerResponceException>("down");
    AnalyticsManager& m = Manager();
    auto task = m.SendEvent(std::make_shared<QuillAnalyticsEvent>("e"));

    ASSERT_EQ(task->Status(), QuillTaskStatus::Rejected);
    auto reason = Reason(task);
    EXPECT_EQ(reason->Message(), "Analytics backend failed to send event!");
    // The manager wraps what the backend rejected with, so the original cause is found by walking
    // down to the innermost error.
    EXPECT_EQ(AnalyticsTest::InnermostReason(reason)->Message(), "Got unexpected server responce: down");
    ASSERT_EQ(flogs->reported.size(), 1u);
    // The report raised OnSendException with the manager's own error: no "errors" event about it.
    EXPECT_EQ(backend->events.size(), 1u);
}

TEST_F(AnalyticsManagerTest, ErrorsReportedToFlogsBecomeErrorsEvents)
{
    AnalyticsManager& m = Manager();
    (void)m;
    // The stack trace is set by hand, which gives the "stack_head" check below a known text.
    InvalidOperationException error("state is wrong");
    error.SetStackTrace("frame one\nframe two\nframe three");
    auto reported = std::make_shared<InvalidOperationException>(error);
    flogs->SendException(reported);
    // Crashes arrive through a separate handler from exceptions, yet both produce the same kind of
    // event.
    flogs->SendCrash(std::make_shared<Flogs::LogTooLongException>(3000000));

    ASSERT_EQ(backend->events.size(), 2u);
    const IAnalyticsEvent& first = *backend->events[0];
    EXPECT_EQ(first.EventType(), "errors");
    // The event's own three parameters come first, and the usual completion follows. An "errors"
    // event thus takes the same path as any other.
    EXPECT_EQ(FullKeys(first), (std::vector<std::string>{"subtype/pd16", "stack_head/pd32", "descr_string/s", "type",
                                                         "project", "version/pd16", "v"}));
    EXPECT_EQ(TextOf(first, "subtype"), "InvalidOperationException");
    // Only the first two lines of the trace are kept, and they are joined without a separator;
    // "frame three" is dropped.
    EXPECT_EQ(TextOf(first, "stack_head"), "frame oneframe two");
    EXPECT_EQ(TextOf(first, "descr_string"), "state is wrong");
    EXPECT_EQ(TextOf(*backend->events[1], "subtype"), "LogTooLongException");
    EXPECT_EQ(TextOf(*backend->events[1], "descr_string"), "Log too long to send, original size: 3000000 bytes");
}

TEST_F(AnalyticsManagerTest, AFailingErrorsEventDoesNotLoop)
{
    backend->failWith = std::make_shared<Flogs::UnexpectedServerResponceException>("down");
    AnalyticsManager& m = Manager();
    (void)m;
    // The call nests: the log client raises its event, the manager sends an "errors" event, the
    // backend rejects it, and the manager reports that failure to the same log client. Its handler
    // must skip this second error, or the cycle would never end.
    flogs->SendException(std::make_shared<FormatException>("bad"));
    // One "errors" event, whose failure is reported once and ignored by the manager's own handler.
    EXPECT_EQ(backend->events.size(), 1u);
    // The recording client raises its handlers before it stores the error, so the nested report
    // from the manager lands at index 0 and the outer "bad" at index 1.
    ASSERT_EQ(flogs->reported.size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<const AnalyticsFaliedToSendEventException>(flogs->reported[0]));
    EXPECT_EQ(flogs->reported[1]->Message(), "bad");
}

TEST_F(AnalyticsManagerTest, TheHandlersRefuseAMissingError)
{
    AnalyticsManager& m = Manager();
    // The handlers are called directly here and raise on a null error, whereas SendEvent turns a
    // null event into a rejected task.
    EXPECT_EQ(MessageOf([&] { m.FlogsManagerOnSendException(*flogs, nullptr); }), "exception can not be null!");
    EXPECT_EQ(MessageOf([&] { m.FlogsManagerOnSendCrash(*flogs, nullptr); }), "exception can not be null!");
}

TEST_F(AnalyticsManagerTest, DestroyedManagerLeavesTheFlogsManagerAlone)
{
    Manager();
    // The log client outlives the manager, so the destructor has to remove both handlers. A
    // handler left behind would be called on a destroyed object.
    manager.reset();
    flogs->SendException(std::make_shared<FormatException>("after"));
    EXPECT_TRUE(backend->events.empty());
}

TEST_F(AnalyticsManagerTest, FakeBackendResolvesAndTheEventIsStillCompleted)
{
    AnalyticsManager fake(holder, std::make_shared<FakeAnalyticsBackend>(), flogs);
    auto event = std::make_shared<QuillAnalyticsEvent>("e");
    EXPECT_EQ(fake.SendEvent(event)->Status(), QuillTaskStatus::Resolved);
    // Completion is the manager's work, not the backend's, so the parameters are added even when
    // nothing is sent anywhere.
    EXPECT_EQ(FullKeys(*event), (std::vector<std::string>{"type", "project", "version/pd16", "v"}));
}

TEST_F(AnalyticsManagerTest, DebugBackendWritesTheEventToTheConsole)
{
    AnalyticsManager debug(holder, std::make_shared<DebugLogAnalyticsBackend>(), flogs);
    EXPECT_EQ(debug.SendEvent(std::make_shared<QuillAnalyticsEvent>("e"))->Status(), QuillTaskStatus::Resolved);
    // In this text form the postfix follows the value, as in "version:1.0/pd16", whereas the full
    // key puts it after the name.
    EXPECT_EQ(console.Texts(Engine::LogType::Log),
              std::vector<std::string>{"QuillAnalyticsEvent type:e;project:proj;version:1.0/pd16;v:2;"});
}

TEST_F(AnalyticsManagerTest, EventFacadeSettersNeverFail)
{
    AnalyticsManagerFacade facade(holder, backend, flogs);
    auto event = facade.CreateQuillAnalyticsEventFacade();
    // Two of the five chained calls fail: the second SetAge meets the key already held with value
    // 3, and a float has no automatic postfix. Both are reported, and the chain goes on to the
    // next setter.
    event->SetAge(3).SetAge(4).AddEventParameterAutoPostfix("f", 1.5f).SetLevel(2).AddEventParameter("x", 1, "/ui32");
    // There is no "type" or required parameter yet, because those are added only by a send.
    EXPECT_EQ(FullKeys(*event->analyticsEvent()), (std::vector<std::string>{"age", "level", "x/ui32"}));
    ASSERT_EQ(flogs->reported.size(), 2u);
    EXPECT_EQ(flogs->reported[0]->Message(), "Event already has parameter Key:age and value: 3");
    EXPECT_EQ(flogs->reported[1]->Message(), "Analitycs does not support type:System.Single key:f");
}

TEST_F(AnalyticsManagerTest, ManagerFacadeTurnsEveryFailureIntoARejection)
{
    // Constructors still raise. Without a log client the facades would have nowhere to report
    // later failures.
    EXPECT_EQ(MessageOf([&] { AnalyticsManagerFacade(holder, backend, nullptr); }), "flogsManager can not be null!");
    EXPECT_EQ(MessageOf([&] { QuillAnalyticsEventFacade(nullptr); }), "flogsManager can not be null!");

    AnalyticsManagerFacade facade(holder, backend, flogs);
    auto event = facade.CreateQuillAnalyticsEventFacade();
    EXPECT_EQ(event->analyticsEvent()->EventType(), "base");
    EXPECT_EQ(facade.SendEvent(event)->Status(), QuillTaskStatus::Resolved);

    auto missing = facade.SendEvent(nullptr);
    EXPECT_EQ(missing->Status(), QuillTaskStatus::Rejected);
    // The null check's error is the direct reason here, with no wrapping error from the manager
    // around it.
    EXPECT_EQ(Reason(missing)->Message(), "analyticsEventFacade can not be null!");

    // Cleared so that the checks below see only the reports from this one failed send.
    flogs->reported.clear();
    backend->failWith = std::make_shared<FormatException>("no");
    auto failed = facade.SendEvent(facade.CreateQuillAnalyticsEventFacade());
    ASSERT_EQ(failed->Status(), QuillTaskStatus::Rejected);
    ASSERT_FALSE(flogs->reported.empty());
    // The manager reports its own error before the facade's handlers add theirs, so it comes
    // first.
    EXPECT_EQ(flogs->reported[0]->Message(), "Analytics backend failed to send event!");
    // Both of the facade's failure handlers report the manager's rejection.
    auto managerError = std::dynamic_pointer_cast<const AggregateException>(Reason(failed));
    ASSERT_TRUE(managerError);
    // Shared pointers are compared, so this counts reports of the very same error object, not of
    // errors with equal text.
    EXPECT_EQ(std::count(flogs->reported.begin(), flogs->reported.end(), Reason(failed)), 2);
}

} // namespace
