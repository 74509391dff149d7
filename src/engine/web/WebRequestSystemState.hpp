#pragma once

#include "engine/web/TrustStore.hpp"
#include "engine/web/WebRequestSystem.hpp"

#include <curl/curl.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Engine::Web::Detail {

/// Finished easy handles kept for the next requests: reusing one skips its set-up and keeps what it
/// learnt about the peer. The facility owns the pool; transfers only hand handles back while it lives.
struct EasyHandlePool {
    static constexpr std::size_t MaxIdle = 16;
    ~EasyHandlePool();
    CURL* Acquire();
    void Release(CURL* easy);

    std::vector<CURL*> idle;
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
