#pragma once

#include "core/coroutines/ITimeProvider.hpp"
#include "core/network/HttpTransportProvider.hpp"
#include "core/network/IHttpManager.hpp"

#include <memory>
#include <string>
#include <string_view>

namespace Engine::Web {
class WebRequestSystem;
}

namespace Quillhaven::QuillCore::HttpSystem {

/// Queues requests on a transport and polls it on every tick of the time provider; finished requests are
/// reported at most one tick after the facility's Poll finished them. Main thread only.
class HttpManager : public IHttpManager {
public:
    static constexpr std::string_view LogTagHttp = "www\u25BA";
    static constexpr std::string_view FullTypeName = "Quillhaven.QuillCore.HttpSystem.HttpManager";

    /// Missing arguments raise argument-null errors "timeProvider" and "settings". The web facility is the
    /// current runtime's one when none is given.
    HttpManager(std::shared_ptr<CoroutineSystem::ITimeProvider> timeProvider,
                std::shared_ptr<HttpTransportSettings> settings, Engine::Web::WebRequestSystem* web = nullptr);
    ~HttpManager() override;
    HttpManager(const HttpManager&) = delete;
    HttpManager& operator=(const HttpManager&) = delete;

    /// A missing URI, or a call outside Init .. Uninit, raises a general error "Manager {0}: Protocol throw
    /// exception in while SendRequest!" with the cause as inner error.
    void Request(const HttpRequestArgs& args) override;
    void Request(const HttpRequestArgs& args, HttpResponseCallback responseCallback,
                 HttpRequestCallback requestCallback) override;
    /// True unless the engine reports the internet as not reachable.
    bool CheckInternetReachability() override;
    /// Creates the transport and subscribes to the tick; does nothing when already initialised, and a
    /// manager that was uninitialised has no tick source left (invalid-operation error).
    void Init() override;
    /// Stops polling and drops the transport with its requests, without calling back.
    void Uninit() override;

protected:
    virtual void OnRequestSent(const Engine::Web::WebRequest& request, const HttpRequestArgs& args);
    virtual void OnResponseReceived(const HttpResponseArgs& responseArgs, const HttpRequestArgs& args);
    /// The name messages print for this manager; subclasses give their own.
    virtual std::string TypeName() const { return std::string(FullTypeName); }

private:
    void Update();

    std::shared_ptr<HttpTransportSettings> _settings;
    std::unique_ptr<HttpTransportProvider> _transport;
    // A transport dropped by a callback while it is being polled lives until the poll returns.
    std::unique_ptr<HttpTransportProvider> _retiredTransport;
    bool _updating = false;
    std::shared_ptr<CoroutineSystem::ITimeProvider> _timeProvider;
    Engine::Web::WebRequestSystem* _web;
    // Held between Init and Uninit; removes itself when the manager goes, even without Uninit.
    Engine::Subscription _updateSubscription;
};

} // namespace Quillhaven::QuillCore::HttpSystem
