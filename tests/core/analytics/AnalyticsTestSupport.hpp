/*
 * Test doubles and helpers shared by the analytics tests. The recording connection stands in for
 * HTTP and the recording log client for remote logging; both store what they are given and need no
 * server or frame loop. The log client still raises its exception and crash events, so an object
 * listening to it reacts inside the call, before the error is stored. The two free functions
 * unwrap the layers of a rejected task down to the error a test wants to compare.
 */
#pragma once

#include "common/MessageOf.hpp"
#include "common/ScopedEnv.hpp"
#include "core/errors/SystemExceptions.hpp"
#include "core/flogs/IFlogsManager.hpp"
#include "core/network/EngineHttpConnection.hpp"
#include "core/tasks/QuillTaskCompletionSource.hpp"
#include "core/tasks/QuillTasksUtilitys.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace AnalyticsTest {

using namespace Quillhaven::QuillCore;

/// A connection that records every request and answers it with `answer` at once, or, when deferred, only
/// when Complete is called.
class RecordingConnection : public HttpSystem::IHttpConnection {
public:
    using Answer = std::function<HttpSystem::HttpResponseMessagePtr(const HttpSystem::HttpRequestMessage&)>;

    static HttpSystem::HttpResponseMessagePtr Status(int code)
    {
        return std::make_shared<HttpSystem::HttpResponseMessage>(code);
    }

    // The request is stored first, so it is visible whether or not an answer follows. Unless
    // deferred, the returned task is already finished, and the cancellation token is ignored.
    QuillTasks::QuillTaskPtr<HttpSystem::HttpResponseMessagePtr> RegisterRequest(
        const HttpSystem::HttpRequestMessagePtr& request, QuillTasks::CancellationToken = {}) override
    {
        requests.push_back(request);
        QuillTasks::QuillTaskCompletionSource<HttpSystem::HttpResponseMessagePtr> source;
        if (deferred) {
            // A copy of the source is stored while the caller gets its task from the local one, so
            // finishing the stored copy relies on both sharing one task.
            pending.push_back(source);
        } else {
            // With no `answer` set, every request gets a bare 200.
            source.SetValue(answer ? answer(*request) : Status(200));
        }
        return source.ResultTask();
    }
    // Does nothing, so deferred requests stay in `pending` and their tasks stay unfinished.
    void CancelAllRequests() override {}

    /// The text of the nth request's body.
    std::string Body(std::size_t index = 0) const { return requests.at(index)->Content()->ReadAsString(); }

    // Runs inside RegisterRequest, and only when `deferred` is false.
    Answer answer;
    bool deferred = false;
    std::vector<HttpSystem::HttpRequestMessagePtr> requests;
    std::vector<QuillTasks::QuillTaskCompletionSource<HttpSystem::HttpResponseMessagePtr>> pending;
};

/// A remote-log client that raises its events as a real one does and records what it was asked to report;
/// every report succeeds.
class RecordingFlogs : public Flogs::IFlogsManager {
public:
    std::string Version() const override { return "test"; }
    Engine::HandlerId AddOnSendException(Flogs::FlogsErrorHandler handler) override { return onException.Add(std::move(handler)); }
    void RemoveOnSendException(Engine::HandlerId id) override { onException.Remove(id); }
    Engine::HandlerId AddOnSendCrash(Flogs::FlogsErrorHandler handler) override { return onCrash.Add(std::move(handler)); }
    void RemoveOnSendCrash(Engine::HandlerId id) override { onCrash.Remove(id); }

    QuillTasks::QuillTaskPtr<> Send(const std::string& logType, const std::string& log,
                                   const std::optional<Flogs::FlogsFields>& = std::nullopt) override
    {
        sent.push_back(logType + ": " + log);
        return QuillTasks::QuillTasksUtilitys::CompletedTask();
    }
    QuillTasks::QuillTaskPtr<> SendException(const ExceptionPtr& e,
                                            const std::optional<Flogs::FlogsFields>& = std::nullopt) override
    {
        // Handlers run before the error is stored. If a handler reports another error through this
        // client, that one ends up ahead of `e` in `reported`.
        onException.Raise(*this, e);
        reported.push_back(e);
        return QuillTasks::QuillTasksUtilitys::CompletedTask();
    }
    QuillTasks::QuillTaskPtr<> SendCrash(const ExceptionPtr& e,
                                        const std::optional<Flogs::FlogsFields>& = std::nullopt) override
    {
        // Same order as for exceptions, but stored in `crashes`, so `reported` never contains a
        // crash.
        onCrash.Raise(*this, e);
        crashes.push_back(e);
        return QuillTasks::QuillTasksUtilitys::CompletedTask();
    }

    Engine::Event<IFlogsManager&, const ExceptionPtr&> onException;
    Engine::Event<IFlogsManager&, const ExceptionPtr&> onCrash;
    std::vector<ExceptionPtr> reported;
    std::vector<ExceptionPtr> crashes;
    std::vector<std::string> sent;
};

/// The first reason inside nested aggregate errors.
inline ExceptionPtr InnermostReason(ExceptionPtr error)
{
    // Follows only the first inner error at each level. A null input comes back as null, and an
    // aggregate with nothing inside is itself the answer.
    while (error) {
        const auto* aggregate = dynamic_cast<const AggregateException*>(error.get());
        if (aggregate == nullptr || aggregate->InnerExceptions().empty()) {
            return error;
        }
        error = aggregate->InnerExceptions().front();
    }
    return error;
}

/// The reason a rejected task carries.
inline ExceptionPtr Reason(const QuillTasks::QuillTaskPtr<>& task)
{
    // The task holds its error in a wrapper, so the reason is one level down. Null when the task
    // has no error.
    return task->Error() ? task->Error()->InnerException() : nullptr;
}

using TestCommon::MessageOf;
using TestCommon::ScopedEnv;

} // namespace AnalyticsTest
