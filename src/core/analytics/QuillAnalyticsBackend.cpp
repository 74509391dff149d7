/*
 * Delivers events by HTTP POST, to the console, or nowhere, depending on the backend class. The
 * posting backend serializes the event, hands the body to the transport chosen at construction and
 * returns a task at once. The transport's callbacks later resolve or reject that task. Failures
 * raised before the request is under way are caught and become a rejection of the same task.
 */
#include "core/analytics/QuillAnalyticsBackend.hpp"

#include "core/analytics/AnalyticsEventBody.hpp"
#include "core/flogs/FlogsExceptions.hpp"
#include "core/network/HttpContent.hpp"
#include "core/network/HttpStatusCode.hpp"
#include "core/tasks/QuillTaskCompletionSource.hpp"
#include "core/tasks/QuillTasksUtilitys.hpp"
#include "engine/runtime/Console.hpp"

#include <fmt/format.h>

namespace Quillhaven::QuillCore::AnalyticsSystem {

// Leaves _httpManagerOld null; RegisterEvent picks the transport by which pointer is set, so each
// constructor fills just one.
QuillAnalyticsBackend::QuillAnalyticsBackend(std::string statsEndpointUrl,
                                             std::shared_ptr<HttpSystem::IHttpConnection> httpManager)
    : _statsEndpointUri(std::move(statsEndpointUrl)), _httpManagerNew(std::move(httpManager))
{
    if (_statsEndpointUri.empty()) {
        Raise(ArgumentNullException::WithMessage("statsEndpointUrl can not be null or empty!"));
    }
    if (!_httpManagerNew) {
        Raise(ArgumentNullException::WithMessage("httpManager can not be null!"));
    }
    _requestHeaders["charset"] = "utf-8";
}

QuillAnalyticsBackend::QuillAnalyticsBackend(std::string statsEndpointUrl,
                                             std::shared_ptr<HttpSystem::IHttpManager> httpManager)
    : _statsEndpointUri(std::move(statsEndpointUrl)), _httpManagerOld(std::move(httpManager))
{
    if (_statsEndpointUri.empty()) {
        Raise(ArgumentNullException::WithMessage("statsEndpointUrl can not be null or empty!"));
    }
    if (!_httpManagerOld) {
        Raise(ArgumentNullException::WithMessage("httpManager can not be null!"));
    }
    _requestHeaders["charset"] = "utf-8";
}

QuillTasks::QuillTaskPtr<> QuillAnalyticsBackend::RegisterEvent(const IAnalyticsEventPtr& iEvent)
{
    // Declared outside the try so that the catch block can reject the very task the caller
    // receives.
    QuillTasks::QuillTaskCompletionSource<> result;
    try {
        if (!iEvent) {
            Raise(ArgumentNullException::WithMessage("iEvent can not be null!"));
        }
        // Serialized before a transport is touched, so an event that cannot be written rejects the
        // task without any request being sent.
        std::string body = WriteAnalyticsEventBody(*iEvent, _serializer);
        if (_httpManagerNew) {
            SendOverConnection(body, result);
        } else {
            SendOverHttpManager(body, result);
        }
    } catch (...) {
        result.SetError(ToException(std::current_exception()));
    }
    return result.Task();
}

// The callbacks run after this method may have returned, so they hold their own copies of the
// completion source. This relies on copies settling the same task that RegisterEvent returns.
void QuillAnalyticsBackend::SendOverConnection(const std::string& body, QuillTasks::QuillTaskCompletionSource<> result)
{
    auto request = std::make_shared<HttpSystem::HttpRequestMessage>(HttpSystem::HttpMethod::Post(), _statsEndpointUri);
    request->Content(std::make_shared<HttpSystem::StringContent>(body));
    HttpSystem::HttpUtils::AddHeaders(*request, _requestHeaders);
    auto response = _httpManagerNew->RegisterRequest(request, {});
    response->Done([result](const HttpSystem::HttpResponseMessagePtr& answer) mutable {
        if (answer && answer->IsSuccessStatusCode()) {
            result.Resolve();
            return;
        }
        // Empty optional and empty string differ here: only a missing text gets the fallback
        // below, while an empty string is passed on as the message.
        std::optional<std::string> text;
        try {
            text = HttpSystem::HttpUtils::AsyncContentAsText(answer.get());
        } catch (...) {
            // A body in a charset we cannot read fails this event; raised here it would leave the event
            // pending for good, the error escaping into the frame's poll.
            result.SetError(ToException(std::current_exception()));
            // Without this return the code below would go on to settle the task a second time.
            return;
        }
        if (!text) {
            // With no answer at all there is no status name to add, so the message is just "
            // respCode = ".
            text = " respCode = " + (answer ? HttpSystem::StatusCodeName(answer->StatusCode()) : std::string());
        }
        result.SetError(std::make_shared<Flogs::UnexpectedServerResponceException>(*text));
    });
    // Covers requests that end without an answer; the transport's error is passed on unchanged.
    response->Fail([result](const AggregateExceptionPtr& error) mutable { result.SetError(error); });
}

void QuillAnalyticsBackend::SendOverHttpManager(const std::string& body, QuillTasks::QuillTaskCompletionSource<> result)
{
    HttpSystem::HttpRequestArgs args;
    args.Method = HttpSystem::HttpRequestArgs::HttpMethod::Post;
    args.Data = body;
    args.URI = _statsEndpointUri;
    args.Headers = _requestHeaders;
    auto onResponse = [result](const void*, const HttpSystem::HttpResponseArgs& response) mutable {
        const auto& request = response.Response;
        long code = request ? request->ResponseCode() : 0;
        // Capturing by reference is enough because fail is called only while this callback is
        // still running; result itself is the callback's own copy.
        auto fail = [&](std::string message) {
            result.SetError(std::make_shared<AnalyticsBackendNetworkException>(std::move(message)));
        };
        if (!request) {
            // A null request must be handled first, since the later branches dereference it.
            fail("Got some network error: responce code = 0");
        } else if (!request->Error().empty()) {
            // The engine's own error text wins over the status checks, so a response that carries
            // an error is rejected even if its code is 200.
            fail(request->Error());
        } else if (request->IsHttpError()) {
            fail(fmt::format("Got some http error: responce code = {0}", code));
        } else if (request->IsNetworkError()) {
            fail(fmt::format("Got some network error: responce code = {0}", code));
        } else if (code == 200) {
            result.Resolve();
        } else {
            // Reached when no error is flagged but the code is not 200; a 204, for instance, gives
            // "Got some strange responce code = 204".
            fail(fmt::format("Got some strange responce code = {0}", code));
        }
    };
    _httpManagerOld->Request(args, onResponse, {});
}

QuillTasks::QuillTaskPtr<> DebugLogAnalyticsBackend::RegisterEvent(const IAnalyticsEventPtr& iEvent)
{
    try {
        if (!iEvent) {
            Raise(ArgumentNullException::WithMessage("iEvent can not be null!"));
        }
        Engine::Console::Log(iEvent->ToString());
        return QuillTasks::QuillTasksUtilitys::CompletedTask();
    } catch (...) {
        // A completion source is needed only on failure; the normal path returns an already
        // completed task.
        QuillTasks::QuillTaskCompletionSource<> result;
        result.SetError(ToException(std::current_exception()));
        return result.Task();
    }
}

QuillTasks::QuillTaskPtr<> FakeAnalyticsBackend::RegisterEvent(const IAnalyticsEventPtr&)
{
    // The event is not looked at, so even a null one is reported delivered, unlike in the other
    // two backends.
    return QuillTasks::QuillTasksUtilitys::CompletedTask();
}

} // namespace Quillhaven::QuillCore::AnalyticsSystem
