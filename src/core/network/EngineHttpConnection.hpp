#pragma once

#include "core/network/HttpRequestMessage.hpp"
#include "core/network/HttpResponseMessage.hpp"
#include "core/network/HttpSettings.hpp"
#include "core/network/IRequestResponseManager.hpp"

#include <cstddef>
#include <memory>

namespace Engine::Web {
class WebRequest;
class WebRequestSystem;
} // namespace Engine::Web

namespace Quillhaven::QuillCore::HttpSystem {

using IHttpConnection = Network::IRequestResponseManager<HttpRequestMessagePtr, HttpResponseMessagePtr>;
using HttpResponseTaskPtr = QuillTasks::QuillTaskPtr<HttpResponseMessagePtr>;

/// Carries request messages over the engine's web requests. Every answered or failed request resolves its
/// task with a response; one that failed on the way (no answer, a cut-off or oversized body, a refused
/// redirect, a timeout) has code 0, no body and the transport's reason as its reason phrase. Only
/// cancellation rejects. Main thread only: the tasks complete inside the facility's Poll.
class EngineHttpConnection : public IHttpConnection {
public:
    /// Over the web request facility of the current engine runtime, looked up for every request.
    EngineHttpConnection();
    explicit EngineHttpConnection(HttpSettings settings);
    /// Over the given facility, which must outlive the connection.
    explicit EngineHttpConnection(Engine::Web::WebRequestSystem& web, HttpSettings settings = {});
    /// Cancels what is still in flight, so no task is left pending for good.
    ~EngineHttpConnection() override;
    EngineHttpConnection(const EngineHttpConnection&) = delete;
    EngineHttpConnection& operator=(const EngineHttpConnection&) = delete;

    /// A missing request raises an argument-null error "request"; a request without URI an
    /// invalid-operation error; header values the engine cannot send (line breaks) an argument error.
    HttpResponseTaskPtr RegisterRequest(const HttpRequestMessagePtr& request,
                                        QuillTasks::CancellationToken token = {}) override;
    void CancelAllRequests() override;

    std::size_t ExecutingRequestCount() const;

private:
    struct EngineHttpRequest;
    struct State;

    std::shared_ptr<Engine::Web::WebRequest> ConstructEngineRequest(const HttpRequestMessage& request) const;
    static void CancleRequest(State& state, const std::shared_ptr<EngineHttpRequest>& record);
    static void MakeResponse(State& state, const std::shared_ptr<EngineHttpRequest>& record);

    Engine::Web::WebRequestSystem* _web = nullptr;
    HttpSettings _settings;
    std::shared_ptr<State> _state;
};

} // namespace Quillhaven::QuillCore::HttpSystem
