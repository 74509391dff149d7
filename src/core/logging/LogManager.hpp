#pragma once

#include "core/logging/ILogHandler.hpp"
#include "core/logging/ILogResponsible.hpp"
#include "core/logging/LogLevel.hpp"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace Quillhaven::QuillCore::Logging {

/// The process's log hub: hands every message to the registered handlers in registration order. No level
/// filtering happens here. An error raised by a handler (or by LogResponsible) propagates out of Log and
/// the later handlers miss that message. Main thread only.
class LogManager {
public:
    /// Created on first use with no handlers, so messages are dropped until an application registers one.
    static LogManager& Instance();

    LogManager() = default;
    LogManager(const LogManager&) = delete;
    LogManager& operator=(const LogManager&) = delete;

    /// Optional rewriter consulted once per message before the handlers.
    std::shared_ptr<ILogResponsible> LogResponsible;

    /// Init()s and appends the handler; a handler already registered (same object) is left alone. A null
    /// handler raises an argument-null error.
    void RegisterLogHandler(const std::shared_ptr<ILogHandler>& logHandler);
    /// Uninit()s and removes the handler; one that is not registered is ignored.
    void UnregisterLogHandler(const std::shared_ptr<ILogHandler>& logHandler);
    /// Uninit()s and removes the handlers from the first on.
    void UregisterAll();

    void Log(std::string_view tag, LogLevel logLevel, std::string_view message);

    template <class THandler>
    std::shared_ptr<THandler> GetHandler() const
    {
        for (const auto& handler : _logHandlers) {
            if (auto typed = std::dynamic_pointer_cast<THandler>(handler)) {
                return typed;
            }
        }
        return nullptr;
    }
    template <class THandler>
    std::uint32_t GetHandlerCount() const
    {
        std::uint32_t count = 0;
        for (const auto& handler : _logHandlers) {
            if (dynamic_cast<THandler*>(handler.get()) != nullptr) {
                ++count;
            }
        }
        return count;
    }

private:
    std::vector<std::shared_ptr<ILogHandler>> _logHandlers;
};

} // namespace Quillhaven::QuillCore::Logging
