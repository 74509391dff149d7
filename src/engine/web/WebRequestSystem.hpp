#pragma once

#include "engine/runtime/RuntimeSystem.hpp"
#include "engine/web/NetworkReachability.hpp"
#include "engine/web/WebRequest.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Engine::Web {

/// Form fields in the order they are sent.
using FormFields = std::vector<std::pair<std::string, std::string>>;

struct WebRequestSystemSettings {
    /// Bounds for requests whose own timeout is 0; a request's own timeout also caps the connect phase.
    int DefaultConnectTimeoutSeconds = 10;
    int DefaultTotalTimeoutSeconds = 120;
    /// Redirects are followed only where DecideRedirect allows, and never more than this many in a row.
    long MaxRedirects = 10;
    /// A PEM file of trust anchors used instead of the system's. Certificates and host names are always
    /// verified; this only changes whom the facility trusts.
    std::string CaCertificatesPath;
    /// The body limit of requests that set none of their own (WebRequest::MaxResponseBytes).
    std::uint64_t DefaultMaxResponseBytes = 16 * 1024 * 1024;
};

/// The engine's web request facility: every transfer of the process shares one set of reusable connections
/// and advances only when Poll runs. The game owns one instance, added to its runtime as a system: each
/// frame begins with a Poll and the runtime's shutdown runs Shutdown. Tests make their own instances.
/// The trusted certificates are read once, on a thread of their own, as the facility is made; a request sent
/// before they are read starts in the first Poll after.
class WebRequestSystem : public RuntimeSystem {
public:
    /// Shutdown never waits longer than this, whatever the caller asks.
    static constexpr std::chrono::milliseconds MaxShutdownGrace{2000};

    explicit WebRequestSystem(WebRequestSystemSettings settings = {});
    /// Drops every request still in flight at once, without completing their operations.
    ~WebRequestSystem();
    WebRequestSystem(const WebRequestSystem&) = delete;
    WebRequestSystem& operator=(const WebRequestSystem&) = delete;

    /// The facility added to the current runtime; throws std::logic_error when there is none.
    static WebRequestSystem& FromRuntime();

    void BeginFrame(Runtime& runtime) override;
    void Shutdown(Runtime& runtime) override;

    /// A request with no download buffer and no body; the caller configures it, then sends it.
    std::shared_ptr<WebRequest> Create(std::string url, std::string method = "GET");
    /// A GET with an in-memory download buffer.
    std::shared_ptr<WebRequest> Get(std::string url);
    /// A POST of the fields as application/x-www-form-urlencoded, with an in-memory download buffer.
    std::shared_ptr<WebRequest> Post(std::string url, const FormFields& fields);

    /// Once per frame on the main thread: advances every transfer without blocking, then completes the
    /// operations of finished requests in the order they finished. An error raised by a completion handler
    /// leaves the operations after it for the next Poll. Calls from inside a handler do nothing.
    void Poll();
    /// Blocks up to maxWait until some transfer can make progress; returns at once when nothing is in flight
    /// or completions are waiting. For tests, benchmarks and tools, never the frame loop.
    void WaitForActivity(std::chrono::milliseconds maxWait);
    /// For the game's exit: keeps polling (completion handlers run, and the requests they start are served
    /// too) until nothing is in flight or the grace, capped at MaxShutdownGrace, has passed; then drops the
    /// rest without completing them. Requests sent afterwards fail at once and never complete.
    void Shutdown(std::chrono::milliseconds grace = MaxShutdownGrace);
    bool IsShutDown() const;

    /// Requests sent and not yet finished.
    std::size_t InFlightCount() const;

    NetworkReachability InternetReachability() const;
    /// Replaces what InternetReachability reports (tests, offline simulation); nullopt restores detection.
    void OverrideReachability(std::optional<NetworkReachability> reachability);

private:
    std::shared_ptr<Detail::SystemState> _state;
};

/// application/x-www-form-urlencoded text of the fields: unreserved characters kept, space as '+',
/// everything else percent-encoded.
std::string EncodeFormFields(const FormFields& fields);

} // namespace Engine::Web
