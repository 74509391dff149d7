#pragma once

#include "core/logging/LogLevel.hpp"
#include "core/logging/LogManager.hpp"
#include "core/utils/CompositeFormat.hpp"
#include "core/utils/TypeExtentions.hpp"

#include <string>
#include <string_view>

namespace Quillhaven::QuillCore::Logging {

/// A typed static logger: `class SoundLogger : public Logger<SoundLogger> {};` then
/// `SoundLogger::LogInfo("...")` logs under the tag "Sound" through LogManager::Instance(). The tag is the
/// logger's type name cut at its first "Logger" (the whole name when it has none).
template <class TLoggerType>
class Logger {
public:
    virtual ~Logger() = default;

    /// The one TLoggerType object, default-constructed on first use.
    static TLoggerType& Instance()
    {
        static TLoggerType instance;
        return instance;
    }

    const std::string& Tag()
    {
        if (_cachedTag.empty()) {
            _cachedTag = GenerateTag();
        }
        return _cachedTag;
    }

    static void Log(LogLevel logLevel, std::string_view message)
    {
        LogManager::Instance().Log(Instance().Tag(), logLevel, message);
    }
    /// The message with {0}, {1}, ... replaced by the values; a malformed message raises a format error.
    template <class... Values>
    static void LogFormat(LogLevel logLevel, std::string_view message, const Values&... values)
    {
        Log(logLevel, Utils::CompositeFormat(message, values...));
    }

    static void LogDebug(std::string_view message) { Log(LogLevel::Debug, message); }
    static void LogInfo(std::string_view message) { Log(LogLevel::Info, message); }
    static void LogWarning(std::string_view message) { Log(LogLevel::Warning, message); }
    static void LogError(std::string_view message) { Log(LogLevel::Error, message); }
    static void LogException(std::string_view message) { Log(LogLevel::Exception, message); }
    template <class... Values>
    static void LogDebugFormat(std::string_view message, const Values&... values)
    {
        LogFormat(LogLevel::Debug, message, values...);
    }
    template <class... Values>
    static void LogInfoFormat(std::string_view message, const Values&... values)
    {
        LogFormat(LogLevel::Info, message, values...);
    }
    template <class... Values>
    static void LogWarningFormat(std::string_view message, const Values&... values)
    {
        LogFormat(LogLevel::Warning, message, values...);
    }
    template <class... Values>
    static void LogErrorFormat(std::string_view message, const Values&... values)
    {
        LogFormat(LogLevel::Error, message, values...);
    }
    template <class... Values>
    static void LogExceptionFormat(std::string_view message, const Values&... values)
    {
        LogFormat(LogLevel::Exception, message, values...);
    }

protected:
    Logger() = default;

    virtual std::string GenerateTag()
    {
        std::string name = Utils::TypeExtentions::ReadableName<TLoggerType>();
        std::size_t cut = name.find("Logger");
        return cut == std::string::npos ? name : name.substr(0, cut);
    }

private:
    std::string _cachedTag;
};

/// A logger of the core library: its tag is "QuillCore" followed by the base tag.
template <class TLoggerType>
class QuillCoreLogger : public Logger<TLoggerType> {
public:
    static constexpr std::string_view TagPrefix = "QuillCore";

protected:
    QuillCoreLogger() = default;

    std::string GenerateTag() override { return std::string(TagPrefix) + Logger<TLoggerType>::GenerateTag(); }
};

/// Messages that come in from the engine console; tag "Engine".
class EngineLogger : public Logger<EngineLogger> {
};

} // namespace Quillhaven::QuillCore::Logging
