#include "core/logging/LogManager.hpp"

#include "core/errors/Exception.hpp"
#include "core/errors/SystemExceptions.hpp"

#include <algorithm>

namespace Quillhaven::QuillCore::Logging {

LogManager& LogManager::Instance()
{
    // Never destroyed: handlers still registered at exit (an engine console bridge, say) must not run
    // their destructors after the services they unhook from are gone.
    static LogManager* instance = new LogManager();
    return *instance;
}

void LogManager::RegisterLogHandler(const std::shared_ptr<ILogHandler>& logHandler)
{
    if (!logHandler) {
        Raise(ArgumentNullException("logHandler"));
    }
    if (std::find(_logHandlers.begin(), _logHandlers.end(), logHandler) != _logHandlers.end()) {
        return;
    }
    logHandler->Init();
    _logHandlers.push_back(logHandler);
}

void LogManager::UnregisterLogHandler(const std::shared_ptr<ILogHandler>& logHandler)
{
    auto it = std::find(_logHandlers.begin(), _logHandlers.end(), logHandler);
    if (it == _logHandlers.end()) {
        return;
    }
    std::shared_ptr<ILogHandler> keep = *it;
    keep->Uninit();
    // Uninit may itself have changed the list; remove by identity, not by the old position.
    _logHandlers.erase(std::remove(_logHandlers.begin(), _logHandlers.end(), keep), _logHandlers.end());
}

void LogManager::UregisterAll()
{
    while (!_logHandlers.empty()) {
        std::shared_ptr<ILogHandler> first = _logHandlers.front();
        first->Uninit();
        if (!_logHandlers.empty() && _logHandlers.front() == first) {
            _logHandlers.erase(_logHandlers.begin());
        }
    }
}

void LogManager::Log(std::string_view tag, LogLevel logLevel, std::string_view message)
{
    // Handlers may register or unregister handlers while a message goes round; walking by index with a
    // held reference keeps each call on a live handler.
    if (LogResponsible) {
        std::shared_ptr<ILogResponsible> responsible = LogResponsible;
        Logging::Log rewritten = responsible->Log(tag, logLevel, message);
        for (std::size_t i = 0; i < _logHandlers.size(); ++i) {
            std::shared_ptr<ILogHandler> handler = _logHandlers[i];
            handler->Log(rewritten.Tag, rewritten.LogLevel, rewritten.Message);
        }
        return;
    }
    for (std::size_t i = 0; i < _logHandlers.size(); ++i) {
        std::shared_ptr<ILogHandler> handler = _logHandlers[i];
        handler->Log(tag, logLevel, message);
    }
}

} // namespace Quillhaven::QuillCore::Logging
