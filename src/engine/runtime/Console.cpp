/*
 * Sends each message along two paths: formatted text to stderr, which can be switched off, and an
 * event for listeners, which is raised regardless. The shorthand functions all end in Write(), and
 * the event and the switch live in one state object shared by the whole process.
 */
#include "engine/runtime/Console.hpp"

#include <cstdio>

namespace Engine {

namespace {

struct ConsoleState {
    Event<const std::string&, const std::string&, LogType> messageReceived;
    bool defaultOutput = true;
};

ConsoleState& State()
{
    // Created on first use, so code that logs while other static objects are being constructed
    // finds it ready.
    static ConsoleState state;
    return state;
}

} // namespace

std::string_view LogTypeName(LogType type)
{
    switch (type) {
    case LogType::Log: return "Log";
    case LogType::Warning: return "Warning";
    case LogType::Error: return "Error";
    case LogType::Assert: return "Assert";
    case LogType::Exception: return "Exception";
    }
    // Reached only by a value outside the enumerators.
    return "Log";
}

void Console::Log(std::string_view text) { Write(LogType::Log, text); }
void Console::LogWarning(std::string_view text) { Write(LogType::Warning, text); }
void Console::LogError(std::string_view text) { Write(LogType::Error, text); }
void Console::LogAssertion(std::string_view text) { Write(LogType::Assert, text); }
void Console::LogException(std::string_view text, std::string_view stackTrace)
{
    Write(LogType::Exception, text, stackTrace);
}

void Console::Write(LogType type, std::string_view text, std::string_view stackTrace)
{
    ConsoleState& state = State();
    if (state.defaultOutput) {
        std::string_view name = LogTypeName(type);
        // A string_view need not end in a null character, so the length is passed along with the
        // pointer.
        std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(name.size()), name.data(),
                     static_cast<int>(text.size()), text.data());
        if (!stackTrace.empty()) {
            std::fprintf(stderr, "%.*s\n", static_cast<int>(stackTrace.size()), stackTrace.data());
        }
    }
    // The strings are temporaries that last until Raise() returns; a listener that wants the text
    // later must copy it.
    state.messageReceived.Raise(std::string(text), std::string(stackTrace), type);
}

Event<const std::string&, const std::string&, LogType>& Console::LogMessageReceived()
{
    return State().messageReceived;
}

void Console::SetDefaultOutput(bool enabled) { State().defaultOutput = enabled; }
bool Console::DefaultOutput() { return State().defaultOutput; }

} // namespace Engine
