/*
 * Loads trusted certificates into one OpenSSL store on a background thread and shares it with
 * libcurl transfers. The constructor picks the sources and starts Load, which publishes the store
 * and raises the ready flag; Apply then registers InstallInto, which libcurl calls for a new TLS
 * context. The object must outlive the transfers it was applied to, since they hold a pointer to
 * it.
 */
#include "engine/web/TrustStore.hpp"

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <memory>
#include <tuple>
#include <utility>

namespace Engine::Web::Detail {

namespace {

/// The bundle and folder libcurl falls back to when a transfer names none.
std::pair<std::string, std::string> LibcurlDefaults()
{
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> probe(curl_easy_init(), curl_easy_cleanup);
    std::pair<std::string, std::string> defaults;
    char* text = nullptr;
    if (probe && curl_easy_getinfo(probe.get(), CURLINFO_CAINFO, &text) == CURLE_OK && text != nullptr) {
        defaults.first = text;
    }
    // Cleared so that the second query can't pick up the first one's result.
    text = nullptr;
    if (probe && curl_easy_getinfo(probe.get(), CURLINFO_CAPATH, &text) == CURLE_OK && text != nullptr) {
        defaults.second = text;
    }
    return defaults;
}

} // namespace

TrustStore::TrustStore(std::string path)
{
    std::string file = std::move(path);
    std::string folder;
    if (file.empty()) {
        std::tie(file, folder) = LibcurlDefaults();
    }
    // The thread owns its copies of both paths, as the constructor's locals are gone while it
    // still runs.
    _loader = std::thread([this, file = std::move(file), folder = std::move(folder)] { Load(file, folder); });
}

TrustStore::~TrustStore()
{
    // Joining first ensures that Load has stored its result before the store is freed.
    _loader.join();
    X509_STORE_free(_store);
}

void TrustStore::Load(const std::string& file, const std::string& folder)
{
    X509_STORE* store = X509_STORE_new();
    bool usable = store != nullptr;
    if (usable && !file.empty()) {
        // A file that cannot be read leaves the reading to libcurl, whose error then names the file.
        usable = X509_STORE_load_file(store, file.c_str()) == 1;
    }
    if (usable && !folder.empty()) {
        // Certificates in a folder are looked up by hash when a chain needs them, not read now.
        X509_STORE_load_path(store, folder.c_str());
    }
    // With neither source named, OpenSSL's own default locations are used.
    if (usable && file.empty() && folder.empty()) {
        usable = X509_STORE_set_default_paths(store) == 1;
    }
    if (!usable) {
        X509_STORE_free(store);
        store = nullptr;
    }
    {
        std::lock_guard lock(_mutex);
        // The store is set before the flag, so whoever sees ready also sees the final pointer.
        // After a failure it is null with ready still true: waiting ends, and Apply leaves the
        // transfer alone.
        _store = store;
        _ready = true;
    }
    _changed.notify_all();
}

bool TrustStore::WaitReady(std::chrono::milliseconds wait)
{
    std::unique_lock lock(_mutex);
    return _changed.wait_for(lock, wait, [this] { return _ready.load(); });
}

void TrustStore::Apply(CURL* easy)
{
    if (!_ready || _store == nullptr) {
        return;
    }
    // This call doubles as the test for support: if it is rejected, the CA settings below stay
    // untouched.
    if (curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, InstallInto) != CURLE_OK) {
        return;
    }
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, this);
    curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
}

CURLcode TrustStore::InstallInto(CURL*, void* sslContext, void* self)
{
    // The set1 form takes a reference of its own, so freeing a context doesn't free the shared
    // store.
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslContext), static_cast<TrustStore*>(self)->_store);
    return CURLE_OK;
}

} // namespace Engine::Web::Detail
