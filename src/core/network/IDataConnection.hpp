/*
 * Splits a message connection into a sending and a receiving half that report errors through a
 * common base, so that code can depend on just the half it uses.
 */
#pragma once

#include "core/network/NetworkEventArgs.hpp"
#include "engine/runtime/Event.hpp"

namespace Quillhaven::QuillCore::Network {

class IErrorSource {
public:
    using ErrorEvent = Engine::Event<const void*, const ErrorSourceEventArgs&>;
    virtual ~IErrorSource() = default;
    virtual ErrorEvent& OnError() = 0;
};

// The virtual base gives an IDataConnection, which inherits both halves, a single IErrorSource and
// so one OnError event.
template <class TData>
class IDataSender : public virtual IErrorSource {
public:
    using DataEvent = Engine::Event<const void*, const TransmitDataEventArgs<TData>&>;
    virtual void Send(const TData& data) = 0;
    virtual DataEvent& OnDataSent() = 0;
};

template <class TData>
class IDataReceiver : public virtual IErrorSource {
public:
    using DataEvent = Engine::Event<const void*, const TransmitDataEventArgs<TData>&>;
    virtual DataEvent& OnDataReceived() = 0;
};

/// Sends one kind of message and receives another.
template <class TSendData, class TResiveData>
class IDataConnection : public IDataSender<TSendData>, public IDataReceiver<TResiveData> {};

} // namespace Quillhaven::QuillCore::Network
