/*
 * Turns request messages into engine web requests and their outcomes into response tasks.
 * RegisterRequest builds the engine request, records it in the shared State, hooks up cancellation
 * and then sends it. From there a record ends through MakeResponse, which resolves its task, or
 * through CancleRequest, which aborts the transfer and rejects the task. Both take the record off
 * the executing list before they touch the task. The callbacks hold only weak references, so they
 * do nothing once the connection's state is gone.
 */
#include "core/network/EngineHttpConnection.hpp"

#include "core/errors/SystemExceptions.hpp"
#include "core/tasks/QuillTaskCompletionSource.hpp"
#include "core/tasks/QuillTasksUtilitys.hpp"
#include "engine/runtime/Console.hpp"
#include "engine/web/WebRequestSystem.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace Quillhaven::QuillCore::HttpSystem {

using QuillTasks::QuillTaskStatus;

// Ties one engine request to the message it came from and to the task the caller waits on. The
// constructor checks the members, not the parameters, because the parameters have already been
// moved from.
struct EngineHttpConnection::EngineHttpRequest {
    EngineHttpRequest(std::shared_ptr<Engine::Web::WebRequest> engineRequest, HttpRequestMessagePtr requestMessage)
        : EngineRequest(std::move(engineRequest)), RequestMessage(std::move(requestMessage))
    {
        if (!EngineRequest) {
            Raise(ArgumentNullException("engineRequest"));
        }
        if (!RequestMessage) {
            Raise(ArgumentNullException("requestMessage"));
        }
    }

    bool IsPending() const { return CompletionSource.ResultTask()->Status() == QuillTaskStatus::Pending; }

    const std::shared_ptr<Engine::Web::WebRequest> EngineRequest;
    const HttpRequestMessagePtr RequestMessage;
    QuillTasks::QuillTaskCompletionSource<HttpResponseMessagePtr> CompletionSource;
};

/// Outlives the connection for as long as a completion or token callback may still look at it.
struct EngineHttpConnection::State {
    // Holds the owning references to the records; the callbacks only borrow them.
    std::vector<std::shared_ptr<EngineHttpRequest>> executingRequests;

    // False means the record was already taken off, which is normal after CancelAllRequests has
    // emptied the list.
    bool Remove(const std::shared_ptr<EngineHttpRequest>& record)
    {
        const auto it = std::find(executingRequests.begin(), executingRequests.end(), record);
        if (it == executingRequests.end()) {
            return false;
        }
        executingRequests.erase(it);
        return true;
    }
};

namespace {

// Drops the fraction, so 2.9 seconds become 2. Clamping comes before the cast because converting a
// double outside the int range is undefined behaviour.
int TimeoutSeconds(const Utils::TimeSpan& timeout)
{
    const double seconds = std::trunc(timeout.TotalSeconds());
    return static_cast<int>(std::clamp(seconds, static_cast<double>(std::numeric_limits<int>::min()),
                                       static_cast<double>(std::numeric_limits<int>::max())));
}

} // namespace

EngineHttpConnection::EngineHttpConnection() : EngineHttpConnection(HttpSettings()) {}

EngineHttpConnection::EngineHttpConnection(HttpSettings settings)
    : _settings(std::move(settings)), _state(std::make_shared<State>())
{
}

EngineHttpConnection::EngineHttpConnection(Engine::Web::WebRequestSystem& web, HttpSettings settings)
    : _web(&web), _settings(std::move(settings)), _state(std::make_shared<State>())
{
}

// An exception that leaves a destructor ends the program, so a failing handler is logged here
// instead.
EngineHttpConnection::~EngineHttpConnection()
{
    try {
        CancelAllRequests();
    } catch (const std::exception& error) {
        Engine::Console::LogException(std::string("A handler failed while a connection cancelled its requests: ") +
                                      error.what());
    }
}

HttpResponseTaskPtr EngineHttpConnection::RegisterRequest(const HttpRequestMessagePtr& request,
                                                          QuillTasks::CancellationToken token)
{
    if (!request) {
        Raise(ArgumentNullException("request"));
    }
    // Checked before anything is built: a token that is already cancelled creates no engine
    // request and no record, and gives a rejected task even when the message has no URI.
    if (token.IsCancellationRequested()) {
        return QuillTasks::QuillTasksUtilitys::GetRejectedTask<HttpResponseMessagePtr>();
    }
    // If building the request raises, the list has not been touched and there is nothing to undo.
    auto record = std::make_shared<EngineHttpRequest>(ConstructEngineRequest(*request), request);
    // Recorded before sending, so the list already owns the record when the completion callback
    // looks for it.
    _state->executingRequests.push_back(record);

    // Weak references keep a registered callback from prolonging the life of the state or of a
    // finished record.
    std::weak_ptr<State> weakState = _state;
    std::weak_ptr<EngineHttpRequest> weakRecord = record;
    token.Register([weakState, weakRecord] {
        auto state = weakState.lock();
        auto pending = weakRecord.lock();
        // A token may be cancelled long after the answer came; the pending check keeps that from
        // aborting a finished request.
        if (state && pending && pending->IsPending()) {
            CancleRequest(*state, pending);
        }
    });

    record->EngineRequest->SendWebRequest()->OnCompleted([weakState, weakRecord](Engine::AsyncOperation&) {
        auto state = weakState.lock();
        auto finished = weakRecord.lock();
        if (state && finished) {
            MakeResponse(*state, finished);
        }
    });
    return record->CompletionSource.ResultTask();
}

void EngineHttpConnection::CancelAllRequests()
{
    // The list is moved out first because CancleRequest removes records from it, and a handler of
    // a rejected task may register a new request; either would disturb a loop over the live list.
    // Requests added meanwhile are not in the snapshot and stay in flight.
    auto snapshot = std::move(_state->executingRequests);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly.
    _state->executingRequests.clear();
    for (const auto& record : snapshot) {
        CancleRequest(*_state, record);
    }
}

std::size_t EngineHttpConnection::ExecutingRequestCount() const
{
    return _state->executingRequests.size();
}

// Translates the message into an engine request that is ready but not sent. A missing URI is
// refused before the engine is involved.
std::shared_ptr<Engine::Web::WebRequest> EngineHttpConnection::ConstructEngineRequest(
    const HttpRequestMessage& request) const
{
    if (!request.RequestUri()) {
        Raise(InvalidOperationException("The request message has no request URI."));
    }
    Engine::Web::WebRequestSystem& web = _web != nullptr ? *_web : Engine::Web::WebRequestSystem::FromRuntime();
    try {
        auto engineRequest = web.Create(request.RequestUri()->ToString(), request.Method().Method());
        // An answer to HEAD has no body to collect, so no buffer is attached; MakeResponse copes
        // with a missing handler.
        if (request.Method() != HttpMethod::Head()) {
            engineRequest->DownloadHandler(std::make_unique<Engine::Web::DownloadHandlerBuffer>());
        }
        for (const auto& header : request.Headers()) {
            engineRequest->SetRequestHeader(header.Name, header.Values.empty() ? std::string() : header.Values.front());
        }
        if (const auto& content = request.Content()) {
            const Utils::Bytes& bytes = content->ReadAsByteArray();
            // An empty body gets no upload handler, and its content type is then not passed on
            // either.
            if (!bytes.empty()) {
                const auto contentType = content->Headers().ContentType();
                engineRequest->UploadHandler(std::make_unique<Engine::Web::UploadHandlerRaw>(
                    bytes, contentType ? contentType->ToString() : std::string()));
            }
        }
        // An unset limit or timeout leaves the engine request's own setting alone.
        if (_settings.RequestTimeout) {
            engineRequest->Timeout(TimeoutSeconds(*_settings.RequestTimeout));
        }
        if (_settings.MaxResponseContentBufferSize) {
            engineRequest->MaxResponseBytes(*_settings.MaxResponseContentBufferSize);
        }
        return engineRequest;
    } catch (const std::invalid_argument& error) {
        // Engine complaints about the URI, method or headers reach the caller as an error about
        // the request argument.
        Raise(ArgumentException(error.what(), "request"));
    }
}

// Callers either check that the task is still pending or take the record from the executing list.
void EngineHttpConnection::CancleRequest(State& state, const std::shared_ptr<EngineHttpRequest>& record)
{
    state.Remove(record);
    record->EngineRequest->Abort();
    record->CompletionSource.CancelTask();
}

void EngineHttpConnection::MakeResponse(State& state, const std::shared_ptr<EngineHttpRequest>& record)
{
    // Only cancellation rejects a task, so a completion that arrives after it has nothing left to
    // deliver.
    if (record->CompletionSource.ResultTask()->Status() == QuillTaskStatus::Rejected) {
        return;
    }
    // Taken off before the task resolves, so code that reacts to the result no longer sees this
    // request counted.
    state.Remove(record);
    const Engine::Web::WebRequest& engineRequest = *record->EngineRequest;
    if (engineRequest.IsNetworkError()) {
        // Whatever status came with it, the answer did not arrive whole, so nothing of it may count.
        auto failed = std::make_shared<HttpResponseMessage>(0);
        failed->ReasonPhrase(engineRequest.Error());
        failed->RequestMessage(record->RequestMessage);
        record->CompletionSource.SetValue(std::move(failed));
        return;
    }
    // An HTTP error status is still an answer: a 404 without a network error becomes a response
    // with code 404.
    auto response = std::make_shared<HttpResponseMessage>(static_cast<std::int32_t>(engineRequest.ResponseCode()));
    response->RequestMessage(record->RequestMessage);
    // The body is attached before the headers are read, because the loop below also fills the
    // body's own headers.
    if (const auto* download = engineRequest.DownloadHandler(); download != nullptr && download->IsDone()) {
        response->Content(std::make_shared<ByteArrayContent>(download->Data()));
    }
    // Each header is offered to both collections, and each refuses names that belong elsewhere.
    // Content-Length ends up on the body, ETag on the response, and a custom name on both. Without
    // a body, the content headers are dropped.
    for (const auto& [name, value] : engineRequest.GetResponseHeaders()) {
        response->Headers().TryAddWithoutValidation(name, value);
        if (response->Content()) {
            response->Content()->Headers().TryAddWithoutValidation(name, value);
        }
    }
    record->CompletionSource.SetValue(std::move(response));
}

} // namespace Quillhaven::QuillCore::HttpSystem
