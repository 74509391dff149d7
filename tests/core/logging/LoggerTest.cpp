/*
 * Checks that static calls on a logger type travel through the shared LogManager to the registered
 * handlers, and that each logger's tag follows from its type name. The fixture registers a memory
 * handler before a test and unregisters it afterwards, because the manager is a singleton that
 * outlives the test. A test logs through the type and then compares the handler's records,
 * flattened to text by Lines().
 */
#include "core/errors/SystemExceptions.hpp"
#include "core/logging/LogManager.hpp"
#include "core/logging/Logger.hpp"
#include "core/logging/MemoryLogHandler.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Quillhaven::QuillCore;
using namespace Quillhaven::QuillCore::Logging;

namespace LoggerTests {
class SoundLogger : public Logger<SoundLogger> {};
class HttpLogger : public QuillCoreLogger<HttpLogger> {};
class NoSuffix : public Logger<NoSuffix> {};
} // namespace LoggerTests

namespace {

class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override { LogManager::Instance().RegisterLogHandler(_memory); }
    void TearDown() override { LogManager::Instance().UnregisterLogHandler(_memory); }
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        for (const LogRecord& record : _memory->LogRecords()) {
            lines.push_back(record.Tag + "|" + LogLevelName(record.Level) + "|" + record.Message);
        }
        return lines;
    }
    // The budget of 1 << 20 bytes is far above what a test logs, so no record is evicted before
    // Lines() reads it.
    std::shared_ptr<MemoryLogHandler> _memory = std::make_shared<MemoryLogHandler>(1 << 20);
};

} // namespace

TEST_F(LoggerTest, TagsComeFromTheLoggerTypeName)
{
    EXPECT_EQ(EngineLogger::Instance().Tag(), "Engine");
    EXPECT_EQ(LoggerTests::SoundLogger::Instance().Tag(), "Sound");
    // HttpLogger loses its "Logger" ending and, through its QuillCoreLogger base, gains the
    // prefix: "Http" becomes "QuillCoreHttp".
    EXPECT_EQ(LoggerTests::HttpLogger::Instance().Tag(), "QuillCoreHttp");
    EXPECT_EQ(LoggerTests::NoSuffix::Instance().Tag(), "NoSuffix");
    EXPECT_EQ(&LoggerTests::SoundLogger::Instance(), &LoggerTests::SoundLogger::Instance());
}

TEST_F(LoggerTest, EveryLevelGoesThroughTheHub)
{
    using LoggerTests::HttpLogger;
    HttpLogger::LogDebug("d");
    HttpLogger::LogInfo("i");
    HttpLogger::LogWarning("w");
    HttpLogger::LogError("e");
    HttpLogger::LogException("x");
    HttpLogger::Log(LogLevel::Undefined, "u");
    HttpLogger::LogInfoFormat("GET {0} -> {1}", "/event", 200);
    HttpLogger::LogErrorFormat("{1} before {0}", "b", "a");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"QuillCoreHttp|Debug|d", "QuillCoreHttp|Info|i",
                                                 "QuillCoreHttp|Warning|w", "QuillCoreHttp|Error|e",
                                                 "QuillCoreHttp|Exception|x", "QuillCoreHttp|Undefined|u",
                                                 "QuillCoreHttp|Info|GET /event -> 200",
                                                 "QuillCoreHttp|Error|a before b"}));
    // The argument for {1} is absent, so formatting throws before a record is made and the count
    // stays at eight.
    EXPECT_THROW(HttpLogger::LogWarningFormat("{0} and {1}", "only one"), FormatException);
    EXPECT_EQ(Lines().size(), 8u);
}
