#pragma once

#include "engine/web/WebRequestSystem.hpp"

#include <curl/curl.h>

#include <deque>
#include <memory>
#include <optional>
#include <unordered_map>

namespace Engine::Web::Detail {

/// The curl side of one request while it is in flight.
struct Transfer {
    Transfer();
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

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

    void Start(const std::shared_ptr<WebRequest>& request);
    /// Takes an in-flight request off the transfer set and queues its completion.
    void Cancel(WebRequest& request);
    void PerformAndCollect();
    void CompleteFinished();
    void DropAll(const char* reason);

    WebRequestSystemSettings settings;
    CURLM* multi = nullptr;
    std::unordered_map<CURL*, std::shared_ptr<WebRequest>> inFlight;
    std::deque<std::shared_ptr<WebRequest>> finished;
    std::optional<NetworkReachability> reachabilityOverride;
    bool polling = false;
    bool shutDown = false;
};

} // namespace Engine::Web::Detail
