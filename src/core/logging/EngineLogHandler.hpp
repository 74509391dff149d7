#pragma once

#include "core/logging/ILogHandler.hpp"
#include "engine/runtime/Console.hpp"
#include "engine/runtime/Event.hpp"

#include <optional>
#include <string>

namespace Quillhaven::QuillCore::Logging {

/// Bridges the engine console both ways. Console messages (with their stack trace appended at levels from
/// stacktraceLogLevel up) go into the hub under the tag "Engine"; hub messages go out to the console as
/// "[{level}] [{tag}]: {message}". A console message coming back through the hub is not echoed, and the
/// handler is unsubscribed while it writes, so it never receives its own output.
class EngineLogHandler : public ILogHandler {
public:
    explicit EngineLogHandler(LogLevel stacktraceLogLevel);
    EngineLogHandler(const EngineLogHandler&) = delete;
    EngineLogHandler& operator=(const EngineLogHandler&) = delete;

    /// Subscribes to the console's message event.
    void Init() override;
    void Uninit() override;
    void Log(std::string_view tag, LogLevel logLevel, std::string_view message) override;

    static LogLevel TypeToLevel(Engine::LogType type);
    static Engine::LogType LevelToType(LogLevel level);

protected:
    void HandleEngineLog(const std::string& logString, const std::string& stackTrace, Engine::LogType type);

private:
    void Subscribe();

    const LogLevel _stacktraceLogLevel;
    // Empty until a console message comes in, so that no hub message (not even an empty one) is taken
    // for the console's own coming back.
    std::optional<std::string> _lastEngineLog;
    Engine::Subscription _subscription;
};

} // namespace Quillhaven::QuillCore::Logging
