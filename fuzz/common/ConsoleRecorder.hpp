#pragma once

#include "engine/runtime/Console.hpp"

#include <string>
#include <vector>

namespace Fuzz {

/// Keeps the engine console off stderr while it lives (a fuzzer runs readers millions of times) and keeps
/// the error texts written since the last Clear, so that a target can tell whether a refusal was reported.
class ConsoleRecorder {
public:
    ConsoleRecorder();
    ~ConsoleRecorder();
    ConsoleRecorder(const ConsoleRecorder&) = delete;
    ConsoleRecorder& operator=(const ConsoleRecorder&) = delete;

    /// Errors and exceptions, in order.
    const std::vector<std::string>& Errors() const { return _errors; }
    std::size_t Warnings() const { return _warnings; }
    void Clear();

private:
    Engine::Subscription _subscription;
    std::vector<std::string> _errors;
    std::size_t _warnings = 0;
};

} // namespace Fuzz
