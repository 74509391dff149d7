#pragma once

#include "core/network/HttpResponseArgs.hpp"
#include "engine/web/WebRequest.hpp"

#include <memory>
#include <utility>

namespace Quillhaven::QuillCore::HttpSystem {

/// One request of the frame-driven transport, queued or running.
class HttpRequest {
public:
    HttpRequest(std::shared_ptr<Engine::Web::WebRequest> nativeRequest, HttpResponseCallback responseCallback,
                HttpRequestCallback requestCallback)
        : NativeRequest(std::move(nativeRequest)), ResponseCallback(std::move(responseCallback)),
          RequestCallback(std::move(requestCallback))
    {
    }

    /// The engine request is done: answered, failed or aborted.
    bool IsReady() const { return NativeRequest->IsDone(); }
    void Start() { NativeRequest->SendWebRequest(); }
    void Stop() { NativeRequest->Abort(); }
    void Uninit() {}

    std::shared_ptr<Engine::Web::WebRequest> NativeRequest;
    HttpResponseCallback ResponseCallback;
    HttpRequestCallback RequestCallback;
};

} // namespace Quillhaven::QuillCore::HttpSystem
