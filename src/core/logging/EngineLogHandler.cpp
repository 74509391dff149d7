/*
 * Carries messages between the engine console and the logging hub without letting them circle.
 * HandleEngineLog remembers each console text before passing it on, and Log drops that text when
 * the hub hands it back. For other messages Log suspends the subscription while it writes to the
 * console.
 */
#include "core/logging/EngineLogHandler.hpp"

#include "core/logging/Logger.hpp"

#include <fmt/format.h>

namespace Quillhaven::QuillCore::Logging {

EngineLogHandler::EngineLogHandler(LogLevel stacktraceLogLevel) : _stacktraceLogLevel(stacktraceLogLevel) {}

void EngineLogHandler::Init() { Subscribe(); }

void EngineLogHandler::Uninit() { _subscription.Reset(); }

void EngineLogHandler::Subscribe()
{
    // Makes a repeated Init harmless: a second subscription would deliver each console message
    // twice.
    if (!_subscription.Active()) {
        _subscription = Engine::Console::LogMessageReceived().Subscribe(
            [this](const std::string& text, const std::string& stackTrace, Engine::LogType type) {
                HandleEngineLog(text, stackTrace, type);
            });
    }
}

void EngineLogHandler::HandleEngineLog(const std::string& logString, const std::string& stackTrace,
                                       Engine::LogType type)
{
    LogLevel level = TypeToLevel(type);
    // With a threshold of Error, an engine assert "a" with trace "t" maps to Error and becomes
    // "a\nt".
    std::string text = level >= _stacktraceLogLevel ? logString + "\n" + stackTrace : logString;
    // Must be stored before the call below, as the hub may call Log from within it, and must be
    // the very text passed on, trace included.
    _lastEngineLog = text;
    EngineLogger::Log(level, text);
}

void EngineLogHandler::Log(std::string_view tag, LogLevel logLevel, std::string_view message)
{
    if (_lastEngineLog && message == *_lastEngineLog) {
        // Forgotten after one match, so the same text logged again later is written.
        _lastEngineLog.reset();
        return;
    }
    // Only a subscribed handler re-subscribes: logging through one that was never Init()ed (or was
    // Uninit()ed) must not start listening to the console behind its owner's back.
    bool subscribed = _subscription.Active();
    // While subscribed, the line written below would come back as a new console message.
    _subscription.Reset();
    std::string line = fmt::format("[{}] [{}]: {}", LogLevelName(logLevel), tag, message);
    struct Resubscribe {
        EngineLogHandler& handler;
        bool active;
        // Running in a destructor, this restores the subscription even if the console write
        // throws.
        ~Resubscribe()
        {
            if (active) {
                handler.Subscribe();
            }
        }
    } resubscribe{*this, subscribed};
    switch (logLevel) {
    case LogLevel::Warning:
        Engine::Console::LogWarning(line);
        break;
    case LogLevel::Error:
    case LogLevel::Exception:
        Engine::Console::LogError(line);
        break;
    default:
        Engine::Console::Log(line);
        break;
    }
}

// Not reversible through LevelToType: Assert becomes Error and comes back as Error.
LogLevel EngineLogHandler::TypeToLevel(Engine::LogType type)
{
    switch (type) {
    case Engine::LogType::Error:
    case Engine::LogType::Assert:
        return LogLevel::Error;
    case Engine::LogType::Warning:
        return LogLevel::Warning;
    case Engine::LogType::Log:
        return LogLevel::Debug;
    case Engine::LogType::Exception:
        return LogLevel::Exception;
    }
    return LogLevel::Undefined;
}

Engine::LogType EngineLogHandler::LevelToType(LogLevel level)
{
    switch (level) {
    case LogLevel::Warning:
        return Engine::LogType::Warning;
    case LogLevel::Error:
        return Engine::LogType::Error;
    case LogLevel::Exception:
        return Engine::LogType::Exception;
    default:
        return Engine::LogType::Log;
    }
}

} // namespace Quillhaven::QuillCore::Logging
