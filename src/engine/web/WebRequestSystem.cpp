/*
 * Runs HTTP requests through one curl multi handle, from sending to completion. A sent request
 * sits in waiting until the trust store is ready, then in inFlight under its easy handle, and ends
 * in finished; these containers own it meanwhile. Poll and Shutdown both let PerformAndCollect do
 * the curl work first and CompleteFinished run the handlers after it, so handlers don't run while
 * curl's messages are being read. The polling flag covers both steps and turns a Poll made from a
 * handler into a no-op.
 */
#include "engine/web/WebRequestSystem.hpp"

#include "engine/runtime/Console.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/web/WebRequestSystemState.hpp"

#include <algorithm>
#include <exception>
#include <mutex>
#include <new>
#include <stdexcept>

namespace Engine::Web {

namespace {

void InitCurlOnce()
{
    static std::once_flag once;
    // If the initialisation throws, call_once leaves the flag unset, so the next facility made
    // tries again.
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            throw std::runtime_error("libcurl could not be initialised");
        }
    });
}

void AppendFormEncoded(std::string& out, const std::string& text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    for (const char c : text) {
        // Plain char may be signed; without the cast a byte such as 0xC3 could be negative and the
        // shift below would index outside hex.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
            byte == '-' || byte == '.' || byte == '_' || byte == '~') {
            out += c;
        } else if (byte == ' ') {
            out += '+';
        } else {
            out += '%';
            // High half first: '&' is 0x26, so it becomes "%26".
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        }
    }
}

/// Sets a flag for a scope and restores it on every way out, so a throwing completion handler cannot
/// leave it set.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : _flag(flag), _previous(flag) { _flag = true; }
    ~FlagScope() { _flag = _previous; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& _flag;
    // Restoring the earlier value rather than false keeps nested scopes right: the inner one
    // leaves the flag set for the outer.
    bool _previous;
};

} // namespace

namespace Detail {

CURL* EasyHandlePool::Acquire()
{
    CURL* easy = curl_easy_init();
    if (easy == nullptr) {
        throw std::bad_alloc();
    }
    return easy;
}

void EasyHandlePool::Release(CURL* easy) { curl_easy_cleanup(easy); }

Transfer::Transfer(const std::shared_ptr<EasyHandlePool>& handles) : pool(handles), easy(handles->Acquire()) {}

Transfer::~Transfer()
{
    // The pool is held weakly because a request, and its transfer with it, may outlive the
    // facility; the handle is then freed directly.
    if (auto handles = pool.lock()) {
        handles->Release(easy);
    } else {
        curl_easy_cleanup(easy);
    }
    // Freed after the easy handle, since curl keeps using the caller's header list instead of
    // copying it.
    curl_slist_free_all(headers);
}

SystemState::SystemState(WebRequestSystemSettings systemSettings)
    : settings(systemSettings), trust(settings.CaCertificatesPath)
{
    InitCurlOnce();
    multi = curl_multi_init();
    if (multi == nullptr) {
        throw std::runtime_error("libcurl multi handle could not be created");
    }
}

SystemState::~SystemState()
{
    // Every easy handle has to leave the multi handle before that is cleaned up, so the drop comes
    // first.
    DropAll("Web request facility is shut down");
    curl_multi_cleanup(multi);
}

void SystemState::Start(const std::shared_ptr<WebRequest>& request)
{
    // Configured even if it has to wait, because Cancel and AddToTransfers both work through the
    // request's transfer.
    request->Configure(settings, handles);
    if (!trust.IsReady()) {
        waiting.push_back(request);
        return;
    }
    AddToTransfers(request);
}

void SystemState::AddToTransfers(const std::shared_ptr<WebRequest>& request)
{
    CURL* easy = request->_transfer->easy;
    trust.Apply(easy);
    const CURLMcode added = curl_multi_add_handle(multi, easy);
    if (added != CURLM_OK) {
        request->Finish(WebRequestResult::ConnectionError, 0, curl_multi_strerror(added));
        // A refused request takes the normal way out through finished, so its operation completes
        // in CompleteFinished and not inside the sending call.
        finished.push_back(request);
        return;
    }
    inFlight.emplace(easy, request);
}

void SystemState::StartWaiting()
{
    if (waiting.empty() || !trust.IsReady()) {
        return;
    }
    auto ready = std::move(waiting);
    waiting.clear();
    for (const auto& request : ready) {
        AddToTransfers(request);
    }
}

// Only moves the request from waiting or inFlight to finished; the result is not set here. Being
// found in neither means it was already collected, and returning then keeps it from being queued
// twice.
void SystemState::Cancel(WebRequest& request)
{
    if (!request._transfer) {
        return;
    }
    const auto held = std::find_if(waiting.begin(), waiting.end(), [&](const auto& w) { return w.get() == &request; });
    if (held != waiting.end()) {
        finished.push_back(std::move(*held));
        waiting.erase(held);
        return;
    }
    CURL* easy = request._transfer->easy;
    const auto it = inFlight.find(easy);
    if (it == inFlight.end()) {
        return;
    }
    // The handle leaves curl before the map entry goes, so curl no longer drives a transfer that
    // has no owner here.
    curl_multi_remove_handle(multi, easy);
    finished.push_back(std::move(it->second));
    inFlight.erase(it);
}

void SystemState::PerformAndCollect()
{
    StartWaiting();
    int running = 0;
    const CURLMcode performed = curl_multi_perform(multi, &running);
    if (performed != CURLM_OK) {
        // The transfer set cannot go on, but the facility must: what was in flight fails (once, with the
        // reason) and later requests start afresh.
        FailAll(std::string("Web request transfer failed: ") + curl_multi_strerror(performed));
        return;
    }
    int left = 0;
    // One perform can finish several transfers, so the queue is read until it is empty.
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        // The message dies with the handle's removal, so take what it says first.
        CURL* easy = message->easy_handle;
        const CURLcode code = message->data.result;
        const auto it = inFlight.find(easy);
        if (it == inFlight.end()) {
            continue;
        }
        // A finished handle must leave the multi handle before it can be started again, and
        // Complete may set it up for another hop.
        curl_multi_remove_handle(multi, easy);
        bool goesOn = false;
        // An exception costs only this request; the loop goes on with the other messages.
        try {
            goesOn = it->second->Complete(static_cast<int>(code));
        } catch (const std::exception& error) {
            it->second->Finish(WebRequestResult::ConnectionError, 0,
                               std::string("Web request could not go on: ") + error.what());
        }
        if (goesOn) {
            // A redirect that may be followed: the same transfer goes on to its next hop.
            const CURLMcode added = curl_multi_add_handle(multi, easy);
            if (added == CURLM_OK) {
                // The map entry stays as it is, because the next hop uses the same easy handle as
                // its key. The hop advances with the next curl_multi_perform.
                continue;
            }
            it->second->Finish(WebRequestResult::ConnectionError, 0, curl_multi_strerror(added));
        }
        // Taken out of the entry before the erase, which would otherwise drop this reference.
        std::shared_ptr<WebRequest> request = std::move(it->second);
        inFlight.erase(it);
        finished.push_back(std::move(request));
    }
}

// Fails what curl holds and queues the completions, unlike DropAll, which completes nothing.
// Requests in waiting are left alone, as they have not reached curl.
void SystemState::FailAll(const std::string& reason)
{
    auto failed = std::move(inFlight);
    inFlight.clear();
    for (auto& [easy, request] : failed) {
        curl_multi_remove_handle(multi, easy);
        request->Finish(WebRequestResult::ConnectionError, 0, reason);
        finished.push_back(std::move(request));
    }
}

std::size_t SystemState::Outstanding() const
{
    // Finished requests are not counted, which is why Shutdown and WaitForActivity check that
    // queue separately.
    return inFlight.size() + waiting.size();
}

void SystemState::CompleteFinished()
{
    while (!finished.empty()) {
        std::shared_ptr<WebRequest> request = std::move(finished.front());
        // Popped before its handlers run, so a throw neither repeats this request nor loses later
        // ones: with A, B and C queued and B throwing, C is left for the next call. Requests that
        // handlers add to the queue are completed by this same loop.
        finished.pop_front();
        request->_operation->Complete();
    }
}

void SystemState::DropAll(const char* reason)
{
    auto dropped = std::move(inFlight);
    inFlight.clear();
    for (auto& [easy, request] : dropped) {
        curl_multi_remove_handle(multi, easy);
        request->Finish(WebRequestResult::ConnectionError, 0, reason);
    }
    auto held = std::move(waiting);
    waiting.clear();
    for (auto& request : held) {
        request->Finish(WebRequestResult::ConnectionError, 0, reason);
    }
    // Clearing the queue releases these requests without completing their operations.
    finished.clear();
}

} // namespace Detail

WebRequestSystem::WebRequestSystem(WebRequestSystemSettings settings)
    : _state(std::make_shared<Detail::SystemState>(settings))
{
}

// Gives up the facility's share of the state. If a handler destroys the facility during Poll, the
// state lives until that Poll returns, and DropAll runs then.
WebRequestSystem::~WebRequestSystem() = default;

WebRequestSystem& WebRequestSystem::FromRuntime()
{
    Runtime* runtime = Runtime::TryCurrent();
    if (runtime == nullptr) {
        throw std::logic_error("No engine runtime is running, so there is no web request facility");
    }
    auto* web = runtime->GetSystem<WebRequestSystem>();
    if (web == nullptr) {
        throw std::logic_error("The engine runtime has no web request facility");
    }
    return *web;
}

void WebRequestSystem::BeginFrame(Runtime&)
{
    Poll();
}

void WebRequestSystem::Shutdown(Runtime&)
{
    // Picks the overload with the default grace, so the runtime's exit may keep polling for up to
    // 2000 ms.
    Shutdown();
}

std::shared_ptr<WebRequest> WebRequestSystem::Create(std::string url, std::string method)
{
    // The constructor is private and open to this class as a friend; std::make_shared could not
    // reach it.
    return std::shared_ptr<WebRequest>(new WebRequest(_state, std::move(url), std::move(method)));
}

std::shared_ptr<WebRequest> WebRequestSystem::Get(std::string url)
{
    auto request = Create(std::move(url), "GET");
    request->DownloadHandler(std::make_unique<DownloadHandlerBuffer>());
    return request;
}

std::shared_ptr<WebRequest> WebRequestSystem::Post(std::string url, const FormFields& fields)
{
    auto request = Create(std::move(url), "POST");
    const std::string body = EncodeFormFields(fields);
    request->UploadHandler(std::make_unique<UploadHandlerRaw>(std::vector<std::uint8_t>(body.begin(), body.end()),
                                                              "application/x-www-form-urlencoded"));
    request->DownloadHandler(std::make_unique<DownloadHandlerBuffer>());
    return request;
}

void WebRequestSystem::Poll()
{
    // A completion handler may drop the facility itself; the state has to outlive this call.
    const std::shared_ptr<Detail::SystemState> state = _state;
    if (state->polling || state->shutDown) {
        return;
    }
    // Declared after state, so it is destroyed first and writes the flag while the state still
    // exists.
    FlagScope scope(state->polling);
    state->PerformAndCollect();
    state->CompleteFinished();
}

void WebRequestSystem::WaitForActivity(std::chrono::milliseconds maxWait)
{
    if (_state->Outstanding() == 0 || !_state->finished.empty() || maxWait.count() <= 0) {
        return;
    }
    if (!_state->waiting.empty()) {
        // Waiting requests start in the next Poll, once the certificates are read.
        _state->trust.WaitReady(maxWait);
        return;
    }
    // Capped before the cast so that a huge wait cannot overflow int: 90000 ms becomes 60000.
    // Socket activity ends the wait sooner.
    curl_multi_poll(_state->multi, nullptr, 0, static_cast<int>(std::min<std::int64_t>(maxWait.count(), 60'000)),
                    nullptr);
}

void WebRequestSystem::Shutdown(std::chrono::milliseconds grace)
{
    if (_state->shutDown) {
        return;
    }
    // A negative grace becomes 0 and 5000 ms becomes 2000. Even with 0 the loop below runs one
    // round if anything is outstanding, as the deadline is checked after the work.
    grace = std::clamp(grace, std::chrono::milliseconds(0), MaxShutdownGrace);
    const auto deadline = std::chrono::steady_clock::now() + grace;
    // The exit path must always finish, so a handler that throws here is reported and the others still run.
    while (_state->Outstanding() > 0 || !_state->finished.empty()) {
        try {
            // Inside the try, so the flag is restored before a failure is logged and before the
            // wait.
            FlagScope scope(_state->polling);
            _state->PerformAndCollect();
            _state->CompleteFinished();
        } catch (const std::exception& error) {
            Console::LogException(std::string("Web request completion failed during shutdown: ") + error.what());
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        // Waits in slices of at most 50 ms, or less near the deadline: with 30 ms left it waits
        // 30. If a throwing handler left completions queued, this returns at once and the next
        // round runs them.
        WaitForActivity(std::min(left, std::chrono::milliseconds(50)));
    }
    _state->shutDown = true;
    _state->DropAll("Web request facility is shut down");
}

bool WebRequestSystem::IsShutDown() const
{
    return _state->shutDown;
}

std::size_t WebRequestSystem::InFlightCount() const
{
    return _state->Outstanding();
}

NetworkReachability WebRequestSystem::InternetReachability() const
{
    return _state->reachabilityOverride.value_or(DetectNetworkReachability());
}

void WebRequestSystem::OverrideReachability(std::optional<NetworkReachability> reachability)
{
    _state->reachabilityOverride = reachability;
}

std::string EncodeFormFields(const FormFields& fields)
{
    std::string out;
    for (const auto& [name, value] : fields) {
        // Works as a test for the first field because each pair writes at least '=', even with an
        // empty name and value. The fields a="1 2" and b="x&y" give "a=1+2&b=x%26y".
        if (!out.empty()) {
            out += '&';
        }
        AppendFormEncoded(out, name);
        out += '=';
        AppendFormEncoded(out, value);
    }
    return out;
}

} // namespace Engine::Web
