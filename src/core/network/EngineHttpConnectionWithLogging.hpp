#pragma once

#include "core/network/EngineHttpConnection.hpp"
#include "core/network/HttpLoggerSettings.hpp"

#include <memory>
#include <optional>

namespace Quillhaven::QuillCore::HttpSystem {

/// Writes every request and every response of a connection to the library log (HttpLogger) and otherwise
/// passes everything through unchanged.
class EngineHttpConnectionWithLogging : public IHttpConnection {
public:
    /// Default settings over a new EngineHttpConnection of the current runtime's facility.
    EngineHttpConnectionWithLogging();
    /// Missing settings become the defaults; a missing connection a new EngineHttpConnection().
    EngineHttpConnectionWithLogging(std::optional<HttpLoggerSettings> logSettings,
                                    std::shared_ptr<IHttpConnection> existingConnection);

    HttpResponseTaskPtr RegisterRequest(const HttpRequestMessagePtr& request,
                                        QuillTasks::CancellationToken token = {}) override;
    void CancelAllRequests() override;

private:
    HttpLoggerSettings _logSettings;
    std::shared_ptr<IHttpConnection> _httpConnection;
};

} // namespace Quillhaven::QuillCore::HttpSystem
