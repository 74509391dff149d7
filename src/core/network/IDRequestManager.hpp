/*
 * Turns a connection that exchanges identified messages into one where each request returns a
 * task. RegisterRequest stores a completion source under a fresh identifier, sends the request and
 * returns the source's task; the connection's response event, the token or CancelAllRequests then
 * takes the entry out of the map and completes it. Whichever comes first removes the entry, so
 * later ones find nothing to do. There is no lock here, so calls and events must not overlap on
 * different threads.
 */
#pragma once

#include "core/errors/SystemExceptions.hpp"
#include "core/network/IRequestResponseConnection.hpp"
#include "core/network/IRequestResponseManager.hpp"
#include "core/network/NetworkExceptions.hpp"
#include "core/tasks/QuillTaskCompletionSource.hpp"
#include "core/tasks/QuillTasksUtilitys.hpp"

#include <nlohmann/ordered_map.hpp>

#include <memory>
#include <utility>

namespace Quillhaven::QuillCore::Network {

/// Pairs responses with requests by identifier and hands out one task per request.
template <class TId, class TRequest, class TResponse>
class IDRequestManager : public IRequestResponseManager<TRequest, TResponse> {
public:
    using Connection = IRequestResponseConnection<TId, TRequest, TResponse>;

    /// Missing arguments raise argument-null errors "connection" and "idGenerator".
    IDRequestManager(std::shared_ptr<Connection> connection, std::shared_ptr<IRequestIdGenerator<TId>> idGenerator)
        : _idGenerator(std::move(idGenerator)), _connection(std::move(connection)), _requestMap(std::make_shared<RequestMap>())
    {
        // Raising from the constructor means the destructor does not run, so the destructor can
        // use _connection without a null check.
        if (!_connection) {
            Raise(ArgumentNullException("connection"));
        }
        if (!_idGenerator) {
            Raise(ArgumentNullException("idGenerator"));
        }
        _subscription = _connection->OnResponse().Add(
            [this](const void* sender, const IDResponseEventArgs<TId, TResponse>& args) { ResponseHandler(sender, args); });
    }

    // The handler captures this, so it has to be detached before the object goes. Copying is
    // deleted because a copy would share that one subscription.
    ~IDRequestManager() override { _connection->OnResponse().Remove(_subscription); }
    IDRequestManager(const IDRequestManager&) = delete;
    IDRequestManager& operator=(const IDRequestManager&) = delete;

    /// An identifier the map already holds raises IDDuplicationException "_idGenerator generates same id
    /// twice" (the request holding it keeps waiting).
    QuillTasks::QuillTaskPtr<TResponse> RegisterRequest(const TRequest& request,
                                                         QuillTasks::CancellationToken token = {}) override
    {
        if (Detail::IsMissing(request)) {
            Raise(ArgumentNullException("request"));
        }
        if (token.IsCancellationRequested()) {
            return QuillTasks::QuillTasksUtilitys::GetRejectedTask<TResponse>();
        }
        QuillTasks::QuillTaskCompletionSource<TResponse> source;
        try {
            const TId id = _idGenerator->GetId();
            if (_requestMap->find(id) != _requestMap->end()) {
                Raise(ArgumentException("An item with the same key has already been added.", "key"));
            }
            // The entry goes in before the request is sent, so an answer that arrives during
            // SendRequest already finds it. The map holds a copy of source, so both copies must
            // complete the same task.
            _requestMap->emplace(id, QuillTasks::QuillTaskCompletionSource<TResponse>(source));
            _connection->SendRequest(request, id);
            // The token may outlive this manager, so its callback holds the map weakly and does
            // not touch this.
            std::weak_ptr<RequestMap> weakMap = _requestMap;
            token.Register([weakMap, id] {
                auto map = weakMap.lock();
                if (!map) {
                    return;
                }
                const auto it = map->find(id);
                if (it != map->end()) {
                    auto waiting = it->second;
                    map->erase(it);
                    waiting.CancelTask();
                }
            });
        } catch (const ArgumentException& error) {
            Raise(IDDuplicationException("_idGenerator generates same id twice", error.Clone()));
        }
        return source.ResultTask();
    }

    /// Rejects every waiting task with RequestCanceledException, in registration order.
    void CancelAllRequests() override
    {
        // The entries are moved out first, so a continuation that registers a new request while
        // the tasks are rejected changes the emptied map, not the one being walked.
        auto waiting = std::move(*_requestMap);
        _requestMap->clear();
        for (auto& [id, source] : waiting) {
            source.SetError(std::make_shared<RequestCanceledException>());
        }
    }

    /// Resolves the request waiting for the identifier; unknown identifiers are ignored.
    void ResponseHandler(const void*, const IDResponseEventArgs<TId, TResponse>& responseArgs)
    {
        const auto it = _requestMap->find(responseArgs.id);
        if (it == _requestMap->end()) {
            return;
        }
        // Copied before erase invalidates the iterator, and erased before SetValue so that
        // continuations see the request as finished.
        auto source = it->second;
        _requestMap->erase(it);
        source.SetValue(responseArgs.data);
    }

    std::size_t WaitingRequestCount() const { return _requestMap->size(); }

private:
    using RequestMap = nlohmann::ordered_map<TId, QuillTasks::QuillTaskCompletionSource<TResponse>>;

    std::shared_ptr<IRequestIdGenerator<TId>> _idGenerator;
    std::shared_ptr<Connection> _connection;
    std::shared_ptr<RequestMap> _requestMap;
    Engine::HandlerId _subscription = 0;
};

} // namespace Quillhaven::QuillCore::Network
