#pragma once

#include "core/analytics/IAnalyticsManager.hpp"
#include "core/network/EngineHttpConnection.hpp"
#include "core/network/HttpUtils.hpp"
#include "core/network/IHttpManager.hpp"
#include "core/tasks/QuillTaskCompletionSource.hpp"
#include "core/utils/JsonLibrarySerializer.hpp"

#include <memory>
#include <string>

namespace Quillhaven::QuillCore::AnalyticsSystem {

/// Posts each event to the statistics service: the body of WriteAnalyticsEventBody as text/plain UTF-8,
/// plus the header "charset: utf-8" (on the request and on the body). It runs over one of two transports:
/// the request/response connection, where every 2xx answer counts as delivered, or the frame-driven HTTP
/// manager, where only 200 does (and the body goes with that transport's default content type).
class QuillAnalyticsBackend : public IAnalyticsBackend {
public:
    /// An empty address: argument-null error "statsEndpointUrl can not be null or empty!"; a missing
    /// connection: "httpManager can not be null!".
    QuillAnalyticsBackend(std::string statsEndpointUrl, std::shared_ptr<HttpSystem::IHttpConnection> httpManager);
    /// The same checks and messages, over the frame-driven transport.
    QuillAnalyticsBackend(std::string statsEndpointUrl, std::shared_ptr<HttpSystem::IHttpManager> httpManager);

    /// Never raises. Over the connection, a non-2xx answer rejects with UnexpectedServerResponceException of
    /// the answer's text (" respCode = " and the status name when it has no body) and a transport failure
    /// with its error. Over the frame-driven transport, everything but a 200 rejects with
    /// AnalyticsBackendNetworkException (the engine's error text, or "Got some http error: ...",
    /// "Got some network error: ...", "Got some strange responce code = {0}").
    QuillTasks::QuillTaskPtr<> RegisterEvent(const IAnalyticsEventPtr& iEvent) override;

    const std::string& StatsEndpointUri() const { return _statsEndpointUri; }

private:
    Utils::JsonLibrarySerializer _serializer{false};
    std::string _statsEndpointUri;
    void SendOverConnection(const std::string& body, QuillTasks::QuillTaskCompletionSource<> result);
    void SendOverHttpManager(const std::string& body, QuillTasks::QuillTaskCompletionSource<> result);

    std::shared_ptr<HttpSystem::IHttpConnection> _httpManagerNew;
    std::shared_ptr<HttpSystem::IHttpManager> _httpManagerOld;
    HttpSystem::StringMap _requestHeaders;
};

/// Writes each event's text form to the console and reports it delivered.
class DebugLogAnalyticsBackend : public IAnalyticsBackend {
public:
    QuillTasks::QuillTaskPtr<> RegisterEvent(const IAnalyticsEventPtr& iEvent) override;
};

/// Sends nothing and reports every event delivered.
class FakeAnalyticsBackend : public IAnalyticsBackend {
public:
    QuillTasks::QuillTaskPtr<> RegisterEvent(const IAnalyticsEventPtr& iEvent) override;
};

} // namespace Quillhaven::QuillCore::AnalyticsSystem
