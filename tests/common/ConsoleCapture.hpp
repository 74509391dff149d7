/*
 * Records engine console messages by adding a handler to the console's event, with default output
 * switched off meanwhile. The constructor saves the earlier output setting and the destructor puts
 * it back, so captures that are nested and end in reverse order leave it as it was.
 */
#pragma once

#include "engine/runtime/Console.hpp"

#include <string>
#include <vector>

namespace TestCommon {

/// Collects what is written to the engine console while it lives, and keeps it off stderr.
class ConsoleCapture {
public:
    struct Message {
        std::string text;
        std::string stackTrace;
        Engine::LogType type;
    };

    ConsoleCapture() : _wasWriting(Engine::Console::DefaultOutput())
    {
        Engine::Console::SetDefaultOutput(false);
        // The handler holds this, so the object must stay at one address, which the deleted copies
        // ensure, and must unregister before it dies.
        _id = Engine::Console::LogMessageReceived().Add(
            [this](const std::string& text, const std::string& stack, Engine::LogType type) {
                _messages.push_back({text, stack, type});
            });
    }
    ~ConsoleCapture()
    {
        Engine::Console::LogMessageReceived().Remove(_id);
        Engine::Console::SetDefaultOutput(_wasWriting);
    }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    const std::vector<Message>& All() const { return _messages; }
    std::vector<std::string> Texts(Engine::LogType type) const
    {
        std::vector<std::string> texts;
        for (const auto& m : _messages) {
            if (m.type == type) {
                texts.push_back(m.text);
            }
        }
        return texts;
    }
    void Clear() { _messages.clear(); }

private:
    bool _wasWriting;
    Engine::HandlerId _id = 0;
    std::vector<Message> _messages;
};

} // namespace TestCommon
