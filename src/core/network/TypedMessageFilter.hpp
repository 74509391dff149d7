/*
 * Adapts a connection with broad message types to one with narrower types. Send passes a message
 * down as its base type and then raises this object's own sent event; incoming messages are tested
 * by type and forwarded or dropped, and errors are forwarded with their arguments unchanged.
 * Forwarded events name the filter as sender, not the base connection. Messages that others send
 * directly on the base connection do not show up in OnDataSent here.
 */
#pragma once

#include "core/errors/SystemExceptions.hpp"
#include "core/network/IDataConnection.hpp"

#include <memory>
#include <type_traits>

namespace Quillhaven::QuillCore::Network {

/// Narrows a connection to one message type each way: sends TFilter messages as TMassage and passes on only
/// the received messages that are TReciveFilter. Messages travel as shared pointers.
template <class TMassage, class TFilter, class TReciveMessage, class TReciveFilter>
class TypedMessageFilter : public IDataConnection<std::shared_ptr<TFilter>, std::shared_ptr<TReciveFilter>> {
    // This relation makes the cast in Send a plain upcast that needs no run-time check.
    static_assert(std::is_base_of_v<TMassage, TFilter>, "TFilter must be a kind of TMassage");
    static_assert(std::is_base_of_v<TReciveMessage, TReciveFilter>, "TReciveFilter must be a kind of TReciveMessage");

public:
    using BaseConnection = IDataConnection<std::shared_ptr<TMassage>, std::shared_ptr<TReciveMessage>>;
    using SentEvent = typename IDataSender<std::shared_ptr<TFilter>>::DataEvent;
    using ReceivedEvent = typename IDataReceiver<std::shared_ptr<TReciveFilter>>::DataEvent;

    /// A missing connection raises an argument-null error "baseConnection".
    explicit TypedMessageFilter(std::shared_ptr<BaseConnection> baseConnection)
        : _baseConnection(std::move(baseConnection))
    {
        if (!_baseConnection) {
            Raise(ArgumentNullException("baseConnection"));
        }
        _onError.Add([](const void*, const ErrorSourceEventArgs&) {});
        _onDataSent.Add([](const void*, const TransmitDataEventArgs<std::shared_ptr<TFilter>>&) {});
        _onDataReceived.Add([](const void*, const TransmitDataEventArgs<std::shared_ptr<TReciveFilter>>&) {});
        // Both handlers capture a raw this, so their ids are kept for the destructor to remove
        // them.
        _errorSubscription = _baseConnection->OnError().Add(
            [this](const void*, const ErrorSourceEventArgs& args) { _onError.Raise(Self(), args); });
        _receiveSubscription = _baseConnection->OnDataReceived().Add(
            [this](const void*, const TransmitDataEventArgs<std::shared_ptr<TReciveMessage>>& args) {
                // The cast gives null for a message of another type and for a null message, so
                // both are dropped silently. A match shares ownership with the original pointer.
                if (auto message = std::dynamic_pointer_cast<TReciveFilter>(args.Data)) {
                    _onDataReceived.Raise(Self(), TransmitDataEventArgs<std::shared_ptr<TReciveFilter>>{message});
                }
            });
    }

    ~TypedMessageFilter() override
    {
        // The base connection is shared and may outlive the filter; handlers left on it would call
        // into a destroyed object.
        _baseConnection->OnError().Remove(_errorSubscription);
        _baseConnection->OnDataReceived().Remove(_receiveSubscription);
    }

    // A copy would hold the same two handler ids, and destroying it would cut off the original.
    TypedMessageFilter(const TypedMessageFilter&) = delete;
    TypedMessageFilter& operator=(const TypedMessageFilter&) = delete;

    /// A missing message raises an argument-null error "data".
    void Send(const std::shared_ptr<TFilter>& data) override
    {
        if (!data) {
            Raise(ArgumentNullException("data"));
        }
        // The sent event follows the base Send, so it is not raised when that call throws.
        _baseConnection->Send(std::static_pointer_cast<TMassage>(data));
        _onDataSent.Raise(Self(), TransmitDataEventArgs<std::shared_ptr<TFilter>>{data});
    }

    IErrorSource::ErrorEvent& OnError() override { return _onError; }
    SentEvent& OnDataSent() override { return _onDataSent; }
    ReceivedEvent& OnDataReceived() override { return _onDataReceived; }

private:
    // Casting to a void pointer yields the address of the most derived object, so the sender is
    // the same whichever base class it is seen through.
    const void* Self() const { return dynamic_cast<const void*>(this); }

    std::shared_ptr<BaseConnection> _baseConnection;
    IErrorSource::ErrorEvent _onError;
    SentEvent _onDataSent;
    ReceivedEvent _onDataReceived;
    Engine::HandlerId _errorSubscription = 0;
    Engine::HandlerId _receiveSubscription = 0;
};

} // namespace Quillhaven::QuillCore::Network
