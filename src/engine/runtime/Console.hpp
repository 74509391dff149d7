#pragma once

#include "engine/runtime/Event.hpp"

#include <string>
#include <string_view>

namespace Engine {

enum class LogType { Log, Warning, Error, Assert, Exception };

/// Name of a log type as the console prints it: "Log", "Warning", "Error", "Assert", "Exception".
std::string_view LogTypeName(LogType type);

/// The engine console: every message is raised through LogMessageReceived and, unless default output is
/// switched off, written to stderr as "[Type] text" (plus the stack trace, when one is given).
class Console {
public:
    static void Log(std::string_view text);
    static void LogWarning(std::string_view text);
    static void LogError(std::string_view text);
    static void LogAssertion(std::string_view text);
    static void LogException(std::string_view text, std::string_view stackTrace = {});
    static void Write(LogType type, std::string_view text, std::string_view stackTrace = {});

    /// Raised for every message with (text, stack trace, type), on the thread that wrote it.
    static Event<const std::string&, const std::string&, LogType>& LogMessageReceived();

    /// Switches the stderr output on or off (tests keep their output clean; the event is always raised).
    static void SetDefaultOutput(bool enabled);
    static bool DefaultOutput();
};

} // namespace Engine
