#pragma once

#include "engine/runtime/AsyncOperation.hpp"

#include <memory>

namespace Engine::Web {

class WebRequest;

/// The operation SendWebRequest hands out. It completes inside WebRequestSystem::Poll on the main thread,
/// once the request has finished, failed or been aborted; handlers added with OnCompleted run there.
class WebRequestAsyncOperation : public AsyncOperation {
public:
    explicit WebRequestAsyncOperation(std::weak_ptr<WebRequest> request) : _request(std::move(request)) {}

    /// The request this operation belongs to; empty once nobody owns the request any more.
    std::shared_ptr<WebRequest> Request() const { return _request.lock(); }

private:
    std::weak_ptr<WebRequest> _request;
};

} // namespace Engine::Web
