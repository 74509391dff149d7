/*
 * Records engine console messages through a subscription: errors and exceptions keep their text,
 * warnings are just counted, other types are dropped.
 */
#include "common/ConsoleRecorder.hpp"

namespace Fuzz {

ConsoleRecorder::ConsoleRecorder()
{
    Engine::Console::SetDefaultOutput(false);
    _subscription = Engine::Console::LogMessageReceived().Subscribe(
        [this](const std::string& text, const std::string&, Engine::LogType type) {
            if (type == Engine::LogType::Error || type == Engine::LogType::Exception) {
                _errors.push_back(text);
            } else if (type == Engine::LogType::Warning) {
                ++_warnings;
            }
        });
}

ConsoleRecorder::~ConsoleRecorder()
{
    // The callback writes to members through this, so it is detached before they are destroyed.
    _subscription.Reset();
    Engine::Console::SetDefaultOutput(true);
}

void ConsoleRecorder::Clear()
{
    _errors.clear();
    _warnings = 0;
}

} // namespace Fuzz
