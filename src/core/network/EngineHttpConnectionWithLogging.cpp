/*
 * Wraps another connection and hands the request and its response task to HttpLogger along the
 * way. The wrapped connection does the work, and the caller gets back the very task it returned.
 */
#include "core/network/EngineHttpConnectionWithLogging.hpp"

#include "core/network/HttpLogger.hpp"

namespace Quillhaven::QuillCore::HttpSystem {

EngineHttpConnectionWithLogging::EngineHttpConnectionWithLogging()
    : EngineHttpConnectionWithLogging(std::nullopt, nullptr)
{
}

EngineHttpConnectionWithLogging::EngineHttpConnectionWithLogging(std::optional<HttpLoggerSettings> logSettings,
                                                                 std::shared_ptr<IHttpConnection> existingConnection)
    : _logSettings(logSettings ? std::move(*logSettings) : HttpLoggerSettings()),
      _httpConnection(existingConnection ? std::move(existingConnection) : std::make_shared<EngineHttpConnection>())
{
}

HttpResponseTaskPtr EngineHttpConnectionWithLogging::RegisterRequest(const HttpRequestMessagePtr& request,
                                                                     QuillTasks::CancellationToken token)
{
    // Registering comes first: if the wrapped connection raises, for example on a null request,
    // nothing is logged and the dereference below is not reached.
    auto task = _httpConnection->RegisterRequest(request, token);
    HttpLogger::LogRequest(*request);
    // A wrapped connection may accept a message without a URI, so the log call must not rely on
    // one.
    const std::string uri = request->RequestUri() ? request->RequestUri()->ToString() : std::string();
    HttpLogger::LogResponse(task, _logSettings.ShouldSuppressBodyPredicate, _logSettings.MaxResponseLength, uri);
    return task;
}

void EngineHttpConnectionWithLogging::CancelAllRequests()
{
    _httpConnection->CancelAllRequests();
}

} // namespace Quillhaven::QuillCore::HttpSystem
