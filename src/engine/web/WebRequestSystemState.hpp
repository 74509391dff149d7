#pragma once

#include "engine/web/TrustStore.hpp"
#include "engine/web/WebRequestSystem.hpp"

#include <curl/curl.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace Engine::Web::Detail {

/// Where transfers get their easy handles. Every transfer gets a fresh one and hands it back for good:
/// libcurl 7.88 keeps a pointer to the last header of a handle's previous transfer past curl_easy_reset,
/// and an answer whose first header line is a continuation line then appends to freed memory. Connections
/// and what was learnt about a peer live in the multi handle, so they are reused all the same.
struct EasyHandlePool {
    CURL* Acquire();
    void Release(CURL* easy);
};

/// The curl side of one request while it is in flight.
struct Transfer {
    explicit Transfer(const std::shared_ptr<EasyHandlePool>& pool);
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    std::weak_ptr<EasyHandlePool> pool;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

/// Shared between the facility and its requests so that a request outliving the facility can tell.
struct SystemState {
    explicit SystemState(WebRequestSystemSettings settings);
    ~SystemState();
    SystemState(const SystemState&) = delete;
    SystemState& operator=(const SystemState&) = delete;

    /// Configures the request and hands it to curl, or, until the trusted certificates are read, keeps it
    /// waiting for the next Poll that finds them read.
    void Start(const std::shared_ptr<WebRequest>& request);
    void AddToTransfers(const std::shared_ptr<WebRequest>& request);
    void StartWaiting();
    /// Takes an in-flight request off the transfer set and queues its completion.
    void Cancel(WebRequest& request);
    /// Advances the transfers; finished requests (and, when curl itself fails, every one in flight) move
    /// to `finished`. Never throws for a transfer's sake.
    void PerformAndCollect();
    void FailAll(const std::string& reason);
    /// Requests sent and not finished: handed to curl or waiting for the certificates.
    std::size_t Outstanding() const;
    void CompleteFinished();
    void DropAll(const char* reason);

    WebRequestSystemSettings settings;
    TrustStore trust;
    std::shared_ptr<EasyHandlePool> handles = std::make_shared<EasyHandlePool>();
    CURLM* multi = nullptr;
    std::unordered_map<CURL*, std::shared_ptr<WebRequest>> inFlight;
    std::vector<std::shared_ptr<WebRequest>> waiting;
    std::deque<std::shared_ptr<WebRequest>> finished;
    std::optional<NetworkReachability> reachabilityOverride;
    bool polling = false;
    bool shutDown = false;
};

} // namespace Engine::Web::Detail
