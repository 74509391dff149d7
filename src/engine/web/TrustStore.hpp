#pragma once

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

struct x509_store_st;

namespace Engine::Web::Detail {

/// The certificates the facility trusts, read once, on a thread of its own. Left to itself, libcurl reads the
/// system bundle (some 150 certificates, tens of milliseconds) inside the frame that opens a TLS connection,
/// and again for every new connection; here it is read once, away from the frames, and handed to each new
/// TLS context. Certificates and host names are still verified by libcurl as before.
class TrustStore {
public:
    /// Starts reading `path` when it is not empty, else the bundle and folder libcurl was built to use.
    explicit TrustStore(std::string path);
    /// Waits for the reading to end.
    ~TrustStore();
    TrustStore(const TrustStore&) = delete;
    TrustStore& operator=(const TrustStore&) = delete;

    bool IsReady() const { return _ready; }
    /// Blocks up to `wait` for the reading to end; true once it has.
    bool WaitReady(std::chrono::milliseconds wait);

    /// Points a transfer at the store: its TLS contexts get these certificates and libcurl reads none of
    /// its own. Only once ready. Leaves libcurl's own reading in place when its TLS library cannot take a
    /// store from outside.
    void Apply(CURL* easy);

private:
    static CURLcode InstallInto(CURL* easy, void* sslContext, void* self);
    void Load(const std::string& file, const std::string& folder);

    x509_store_st* _store = nullptr;
    std::atomic<bool> _ready{false};
    std::mutex _mutex;
    std::condition_variable _changed;
    std::thread _loader;
};

} // namespace Engine::Web::Detail
