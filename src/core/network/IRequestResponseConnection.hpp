#pragma once

#include "core/network/NetworkEventArgs.hpp"
#include "engine/runtime/Event.hpp"

namespace Quillhaven::QuillCore::Network {

template <class TId>
class IRequestIdGenerator {
public:
    virtual ~IRequestIdGenerator() = default;
    /// A new identifier, different from every one handed out before.
    virtual TId GetId() = 0;
};

/// A message connection whose requests and responses carry identifiers that pair them up.
template <class TId, class TSendData, class TResiveData>
class IRequestResponseConnection {
public:
    using ResponseEvent = Engine::Event<const void*, const IDResponseEventArgs<TId, TResiveData>&>;
    virtual ~IRequestResponseConnection() = default;

    virtual ResponseEvent& OnResponse() = 0;
    virtual ResponseEvent& OnRequest() = 0;
    virtual void SendRequest(const TSendData& data, const TId& requestId) = 0;
    virtual void SendResponse(const TSendData& data, const TId& responseId) = 0;
};

} // namespace Quillhaven::QuillCore::Network
