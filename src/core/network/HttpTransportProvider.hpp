#pragma once

#include "core/network/HttpRequest.hpp"
#include "core/network/HttpRequestArgs.hpp"
#include "core/network/HttpTransportSettings.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::Web {
class WebRequestSystem;
}

namespace Quillhaven::QuillCore::HttpSystem {

/// Queues requests, starts at most Concurency of them at a time and reports finished ones when polled.
class HttpTransportProvider {
public:
    static constexpr std::string_view FullTypeName = "Quillhaven.QuillCore.HttpSystem.HttpTransportProvider";

    /// Over the given facility, or the current runtime's one when null.
    explicit HttpTransportProvider(Engine::Web::WebRequestSystem* web = nullptr) : _web(web) {}

    void Init(const HttpTransportSettings& settings);
    /// An empty address (no URI and no default) raises a general error "{0}: Request URI can't be null or
    /// empty!".
    void SendRequest(const HttpRequestArgs& args, HttpResponseCallback responseCallback,
                     HttpRequestCallback requestCallback);
    /// Reports the finished running requests, last started first, then starts what the limit allows.
    void Update();
    /// Aborts the running requests and drops everything without calling back.
    void Uninit();

    /// args written as key=value pairs joined with "&", unescaped, after "?" (or "&" when baseUri already
    /// has a "?"); no or empty args give baseUri.
    static std::string ConstructURIFromArgs(const StringMap* args, const std::string& baseUri);

    std::size_t PendingCount() const { return _pendingRequests.size(); }
    std::size_t RunningCount() const { return _runningRequests.size(); }

private:
    void ProcessQueue();

    Engine::Web::WebRequestSystem* _web;
    std::deque<std::shared_ptr<HttpRequest>> _pendingRequests;
    std::vector<std::shared_ptr<HttpRequest>> _runningRequests;
    std::int32_t _concurency = 0;
    std::optional<std::string> _defaultUri;
    std::int32_t _timeout = 60;
    std::uint64_t _maxResponseBytes = 0;
};

} // namespace Quillhaven::QuillCore::HttpSystem
