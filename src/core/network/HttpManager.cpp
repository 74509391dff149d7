/*
 * Drives an HttpTransportProvider from the ticks of a time provider. Init creates the transport
 * and subscribes Update to the tick, Request passes requests on with wrapped callbacks, and each
 * tick polls the transport, which calls those callbacks. Init has to come before Request, and
 * Uninit is final because it also gives up the time provider. Failures while sending or polling
 * are raised again under the manager's type name with the cause inside.
 */
#include "core/network/HttpManager.hpp"

#include "core/errors/SystemExceptions.hpp"
#include "engine/web/WebRequestSystem.hpp"

#include <fmt/format.h>

#include <exception>

namespace Quillhaven::QuillCore::HttpSystem {

HttpManager::HttpManager(std::shared_ptr<CoroutineSystem::ITimeProvider> timeProvider,
                         std::shared_ptr<HttpTransportSettings> settings, Engine::Web::WebRequestSystem* web)
    : _settings(std::move(settings)), _timeProvider(std::move(timeProvider)), _web(web)
{
    // The members are checked because the parameters have already been moved from.
    if (!_timeProvider) {
        Raise(ArgumentNullException("timeProvider"));
    }
    if (!_settings) {
        Raise(ArgumentNullException("settings"));
    }
}

HttpManager::~HttpManager()
{
    // The tick goes first, as its handler holds a bare this pointer.
    _updateSubscription.Reset();
    if (_transport) {
        _transport->Uninit();
    }
}

void HttpManager::Init()
{
    if (_transport) {
        return;
    }
    // The constructor rejects a null provider, so it is null here only after Uninit.
    if (!_timeProvider) {
        Raise(InvalidOperationException("HttpManager has been uninitialised and has no time provider any more"));
    }
    _transport = std::make_unique<HttpTransportProvider>(_web);
    _transport->Init(*_settings);
    _updateSubscription = _timeProvider->OnUpdate().Subscribe([this] { Update(); });
}

void HttpManager::Uninit()
{
    _updateSubscription.Reset();
    if (_transport) {
        _transport->Uninit();
    }
    // When a callback calls this during Update, the transport's own Update is still on the stack.
    // Destroying it now would pull the object from under that call, so it is parked and Update
    // frees it afterwards.
    if (_updating) {
        _retiredTransport = std::move(_transport);
    }
    _transport.reset();
    _timeProvider.reset();
}

void HttpManager::Request(const HttpRequestArgs& args)
{
    Request(args, {}, {});
}

void HttpManager::Request(const HttpRequestArgs& args, HttpResponseCallback responseCallback,
                          HttpRequestCallback requestCallback)
{
    try {
        if (!_transport) {
            Raise(NullReferenceException("HttpManager has no transport: Init has not run, or Uninit has"));
        }
        // Arguments and callback are copied because the response arrives on a later tick. The
        // subclass hook runs before the caller's callback.
        auto onResponse = [this, args, responseCallback](const void* sender, const HttpResponseArgs& responseArgs) {
            OnResponseReceived(responseArgs, args);
            if (responseCallback) {
                responseCallback(sender, responseArgs);
            }
        };
        auto onRequest = [this, args, requestCallback](const void* sender, const HttpArgs& requestArgs) {
            OnRequestSent(*requestArgs.Request, args);
            if (requestCallback) {
                requestCallback(sender, requestArgs);
            }
        };
        _transport->SendRequest(args, std::move(onResponse), std::move(onRequest));
    } catch (...) {
        // A request that starts at once runs its request callback inside SendRequest, so an
        // exception from that callback is wrapped here too.
        Raise(Exception(fmt::format("Manager {0}: Protocol throw exception in while SendRequest!", TypeName()),
                        ToException(std::current_exception())));
    }
}

bool HttpManager::CheckInternetReachability()
{
    Engine::Web::WebRequestSystem& web = _web != nullptr ? *_web : Engine::Web::WebRequestSystem::FromRuntime();
    return web.InternetReachability() != Engine::Web::NetworkReachability::NotReachable;
}

void HttpManager::OnRequestSent(const Engine::Web::WebRequest&, const HttpRequestArgs&) {}

void HttpManager::OnResponseReceived(const HttpResponseArgs&, const HttpRequestArgs&) {}

void HttpManager::Update()
{
    if (!_transport) {
        return;
    }
    _updating = true;
    // Both paths clear the flag before freeing a parked transport. An exception ends this poll,
    // and running requests not yet reached wait for the next tick.
    try {
        _transport->Update();
        _updating = false;
        _retiredTransport.reset();
    } catch (...) {
        _updating = false;
        _retiredTransport.reset();
        Raise(Exception(fmt::format("Manager {0}: Protocol updating exception!", TypeName()),
                        ToException(std::current_exception())));
    }
}

} // namespace Quillhaven::QuillCore::HttpSystem
