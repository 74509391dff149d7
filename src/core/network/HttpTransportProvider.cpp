/*
 * Runs web requests through two lists, pending and running. SendRequest builds an engine request
 * and queues it, ProcessQueue starts pending ones while the limit allows, and Update reports
 * finished ones and refills the free places. Init copies the settings that SendRequest and
 * ProcessQueue read, so it comes first. Uninit empties both lists without calling back.
 */
#include "core/network/HttpTransportProvider.hpp"

#include "core/errors/Exception.hpp"
#include "engine/web/WebRequestSystem.hpp"

#include <fmt/format.h>

namespace Quillhaven::QuillCore::HttpSystem {

std::type_index HttpTransportSettings::GetProviderType() const
{
    return std::type_index(typeid(HttpTransportProvider));
}

void HttpTransportProvider::Init(const HttpTransportSettings& settings)
{
    _concurency = settings.Concurency;
    _defaultUri = settings.DefaultUri;
    _timeout = settings.Timeout;
    _maxResponseBytes = settings.MaxResponseBytes;
}

void HttpTransportProvider::SendRequest(const HttpRequestArgs& args, HttpResponseCallback responseCallback,
                                        HttpRequestCallback requestCallback)
{
    // The default address stands in only for a missing URI; one that is present but empty raises
    // the error below.
    const std::string baseUri = args.URI ? *args.URI : _defaultUri.value_or(std::string());
    if (baseUri.empty()) {
        Raise(Exception(fmt::format("{0}: Request URI can't be null or empty!", FullTypeName)));
    }
    Engine::Web::WebRequestSystem& web = _web != nullptr ? *_web : Engine::Web::WebRequestSystem::FromRuntime();

    std::shared_ptr<Engine::Web::WebRequest> request;
    // Empty Data counts as missing: Args then become form fields in the body, the address stays as
    // it is, and ContentType is not used.
    if (args.Method == HttpRequestArgs::HttpMethod::Post && (!args.Data || args.Data->empty())) {
        Engine::Web::FormFields fields(args.Args.begin(), args.Args.end());
        request = web.Post(baseUri, fields);
    } else if (args.Method == HttpRequestArgs::HttpMethod::Post) {
        // Data fills the body here, so Args move to the query string.
        request = web.Create(ConstructURIFromArgs(&args.Args, baseUri), "POST");
        request->DownloadHandler(std::make_unique<Engine::Web::DownloadHandlerBuffer>());
        request->UploadHandler(std::make_unique<Engine::Web::UploadHandlerRaw>(
            Utils::Bytes(args.Data->begin(), args.Data->end()),
            args.ContentType.value_or("application/x-www-form-urlencoded")));
    } else {
        request = web.Get(ConstructURIFromArgs(&args.Args, baseUri));
    }
    if (args.Cookie) {
        request->SetRequestHeader("Cookie", *args.Cookie);
    }
    if (args.Headers) {
        for (const auto& [name, value] : *args.Headers) {
            request->SetRequestHeader(name, value);
        }
    }
    request->Timeout(_timeout);
    request->MaxResponseBytes(_maxResponseBytes);

    _pendingRequests.push_back(
        std::make_shared<HttpRequest>(std::move(request), std::move(responseCallback), std::move(requestCallback)));
    // With a free place, the request callback and the start both happen before SendRequest
    // returns.
    ProcessQueue();
}

void HttpTransportProvider::ProcessQueue()
{
    while (!_pendingRequests.empty()) {
        // A limit of 0 means no limit. With a limit of 2 and two requests running, a third stays
        // pending until Update removes one.
        if (_concurency != 0 && static_cast<std::int64_t>(_runningRequests.size()) >= _concurency) {
            return;
        }
        auto request = _pendingRequests.front();
        _pendingRequests.pop_front();
        // Moved between the lists before the callback, so a nested SendRequest counts this request
        // and can't take it again. The callback comes before Start and so sees the request unsent.
        _runningRequests.push_back(request);
        if (request->RequestCallback) {
            request->RequestCallback(this, HttpArgs(request->NativeRequest));
        }
        request->Start();
    }
}

void HttpTransportProvider::Update()
{
    // A callback may start requests (appended at the end) or drop everything, so indices are rechecked.
    for (std::size_t i = _runningRequests.size(); i-- > 0;) {
        // Going backwards, three finished requests are reported as 2, 1, 0. Requests appended by a
        // callback lie behind the index and are first checked on the next tick.
        if (i >= _runningRequests.size() || !_runningRequests[i]->IsReady()) {
            continue;
        }
        // The local pointer keeps the request alive after the erase. Erasing before the callback
        // frees its place for a nested SendRequest and keeps it from being reported twice.
        auto request = _runningRequests[i];
        _runningRequests.erase(_runningRequests.begin() + static_cast<std::ptrdiff_t>(i));
        if (request->ResponseCallback) {
            request->ResponseCallback(this, HttpResponseArgs(request->NativeRequest));
        }
    }
    ProcessQueue();
}

void HttpTransportProvider::Uninit()
{
    // The running list is emptied before any request is stopped. Pending requests were never
    // started, so they are just dropped.
    auto running = std::move(_runningRequests);
    _runningRequests.clear();
    _pendingRequests.clear();
    for (const auto& request : running) {
        request->Stop();
    }
}

// Joins with '&' when the address already has a query: "/p?x=1" with a=1 and b=2 gives
// "/p?x=1&a=1&b=2", and "/p" with a=1 gives "/p?a=1". Keys and values go in as given, so callers
// must pass them already URL-encoded.
std::string HttpTransportProvider::ConstructURIFromArgs(const StringMap* args, const std::string& baseUri)
{
    if (args == nullptr || args->empty()) {
        return baseUri;
    }
    std::string uri = baseUri;
    uri += baseUri.find('?') == std::string::npos ? '?' : '&';
    bool first = true;
    for (const auto& [key, value] : *args) {
        if (!first) {
            uri += '&';
        }
        first = false;
        uri += key;
        uri += '=';
        uri += value;
    }
    return uri;
}

} // namespace Quillhaven::QuillCore::HttpSystem
