/*
 * Exercises the two-way bridge between the engine console and the process-wide log hub. A console
 * message travels from the console event through the engine handler into the hub, and the memory
 * handler's records show what arrived. A hub message takes the opposite path and shows up in the
 * console lines the fixture collects. The engine handler sits on both paths, so several cases
 * check that a message is not sent round twice. Console and hub are shared by the process, so
 * tests have to put back what they change.
 */
#include "core/logging/EngineLogHandler.hpp"
#include "core/logging/LogManager.hpp"
#include "core/logging/MemoryLogHandler.hpp"
#include "engine/runtime/Console.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Quillhaven::QuillCore::Logging;
using Engine::Console;
using Engine::LogType;

namespace {

struct ConsoleLine {
    std::string text;
    std::string stackTrace;
    LogType type;
};

/// Registers an engine handler and a memory handler with the process hub and records what the console
/// sees, so both directions of the bridge show.
class EngineLogHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        _wasOutput = Console::DefaultOutput();
        Console::SetDefaultOutput(false);
        // The callback holds a raw this, so TearDown must remove it before the fixture is
        // destroyed; Remove needs the id that Add returns.
        _consoleSubscription = Console::LogMessageReceived().Add(
            [this](const std::string& text, const std::string& trace, LogType type) {
                _console.push_back({text, trace, type});
            });
        LogManager::Instance().RegisterLogHandler(_engine);
        LogManager::Instance().RegisterLogHandler(_memory);
    }
    void TearDown() override
    {
        // The hub is a singleton and would keep these handlers, so the next test's messages would
        // reach them too.
        LogManager::Instance().UregisterAll();
        Console::LogMessageReceived().Remove(_consoleSubscription);
        Console::SetDefaultOutput(_wasOutput);
    }
    // Flattens each record to Tag|Level|Message, so a whole run compares against one list, order
    // included; a stack trace stays inside the message part.
    std::vector<std::string> Hub() const
    {
        std::vector<std::string> lines;
        for (const LogRecord& record : _memory->LogRecords()) {
            lines.push_back(record.Tag + "|" + LogLevelName(record.Level) + "|" + record.Message);
        }
        return lines;
    }

    std::shared_ptr<EngineLogHandler> _engine = std::make_shared<EngineLogHandler>(LogLevel::Error);
    std::shared_ptr<MemoryLogHandler> _memory = std::make_shared<MemoryLogHandler>(1 << 20);
    std::vector<ConsoleLine> _console;
    Engine::HandlerId _consoleSubscription = 0;
    bool _wasOutput = true;
};

} // namespace

TEST_F(EngineLogHandlerTest, ConsoleMessagesReachTheHubWithoutEcho)
{
    Console::Log("plain line");
    Console::LogWarning("careful");
    Console::Write(LogType::Error, "broken", "at Level.Load()");
    Console::LogException("NullReference", "at Board.Update()");
    // From Error up the stack trace is appended, below it is not.
    EXPECT_EQ(Hub(), (std::vector<std::string>{"Engine|Debug|plain line", "Engine|Warning|careful",
                                               "Engine|Error|broken\nat Level.Load()",
                                               "Engine|Exception|NullReference\nat Board.Update()"}));
    // Only the four original messages were on the console: nothing was written back.
    ASSERT_EQ(_console.size(), 4u);
    EXPECT_EQ(_console[3].type, LogType::Exception);
}

TEST_F(EngineLogHandlerTest, HubMessagesGoToTheConsoleOnce)
{
    struct Case {
        LogLevel level;
        LogType type;
    };
    // An Exception level is expected on the console as Error here, although LevelToType gives
    // Exception for it; Undefined, Debug and Info all arrive as plain Log.
    const std::vector<Case> cases = {{LogLevel::Undefined, LogType::Log}, {LogLevel::Debug, LogType::Log},
                                     {LogLevel::Info, LogType::Log},      {LogLevel::Warning, LogType::Warning},
                                     {LogLevel::Error, LogType::Error},   {LogLevel::Exception, LogType::Error}};
    for (const Case& c : cases) {
        _console.clear();
        LogManager::Instance().Log("QuillCoreHttp", c.level, "request failed");
        ASSERT_EQ(_console.size(), 1u);
        EXPECT_EQ(_console[0].text, "[" + LogLevelName(c.level) + "] [QuillCoreHttp]: request failed");
        EXPECT_EQ(_console[0].type, c.type);
    }
    // The handler did not pick up its own console output: the hub saw each message once.
    EXPECT_EQ(_memory->LogRecords().size(), cases.size());
}

TEST_F(EngineLogHandlerTest, SuppressionCoversOnlyTheMessageComingBack)
{
    Console::Log("same text");
    EXPECT_EQ(_console.size(), 1u);
    // The same text logged later through the hub is a new message and goes out.
    LogManager::Instance().Log("Game", LogLevel::Info, "same text");
    ASSERT_EQ(_console.size(), 2u);
    EXPECT_EQ(_console[1].text, "[Info] [Game]: same text");
}

// Nothing has come from the console yet, so an empty hub message is a message like any other; an empty
// console message still comes back only once.
TEST_F(EngineLogHandlerTest, EmptyMessageIsSuppressedOnlyWhenItCameFromTheConsole)
{
    LogManager::Instance().Log("Game", LogLevel::Info, "");
    ASSERT_EQ(_console.size(), 1u);
    EXPECT_EQ(_console[0].text, "[Info] [Game]: ");

    Console::Log("");
    // Two lines, not three: the hub's empty Info message and this one. A copy sent back would add
    // a third.
    EXPECT_EQ(_console.size(), 2u);
    // The text equals the one just suppressed, so the next check fails if the handler still waits
    // for it.
    LogManager::Instance().Log("Game", LogLevel::Warning, "");
    ASSERT_EQ(_console.size(), 3u);
    EXPECT_EQ(_console[2].text, "[Warning] [Game]: ");
    EXPECT_EQ(Hub(), (std::vector<std::string>{"Game|Info|", "Engine|Debug|", "Game|Warning|"}));
}

TEST_F(EngineLogHandlerTest, UninitStopsListeningAndLoggingDoesNotResubscribe)
{
    LogManager::Instance().UnregisterLogHandler(_engine);
    Console::Log("after uninit");
    EXPECT_TRUE(_memory->LogRecords().empty());
    // Called directly, the handler still writes to the console after being unregistered. If that
    // write took the subscription back, the next console line would land in the hub.
    _engine->Log("Game", LogLevel::Info, "direct");
    Console::Log("still not listening");
    EXPECT_TRUE(_memory->LogRecords().empty());
    // The three lines are the two console messages and the direct one between them, hence index 1
    // below.
    EXPECT_EQ(_console.size(), 3u);
    EXPECT_EQ(_console[1].text, "[Info] [Game]: direct");
}

TEST(EngineLogHandlerLifetimeTest, DestroyedHandlerStopsListeningWithoutUninit)
{
    const bool wasOutput = Console::DefaultOutput();
    Console::SetDefaultOutput(false);
    // Compared as a difference, since other listeners may already be attached: Init adds one, and
    // leaving the scope takes it off again.
    const std::size_t before = Console::LogMessageReceived().Count();
    {
        EngineLogHandler handler(LogLevel::Error);
        handler.Init();
        EXPECT_EQ(Console::LogMessageReceived().Count(), before + 1);
        // Writing out unsubscribes for the write and takes the handler back afterwards.
        handler.Log("Game", LogLevel::Info, "line");
        EXPECT_EQ(Console::LogMessageReceived().Count(), before + 1);
    }
    EXPECT_EQ(Console::LogMessageReceived().Count(), before);
    Console::SetDefaultOutput(wasOutput);
}

// The mapping loses detail, so a round trip need not end where it began: Info becomes Log, which
// becomes Debug, and Assert becomes the Error level, which becomes the Error type.
TEST(EngineLogHandlerMappingTest, TypesAndLevelsMapBothWays)
{
    EXPECT_EQ(EngineLogHandler::TypeToLevel(LogType::Error), LogLevel::Error);
    EXPECT_EQ(EngineLogHandler::TypeToLevel(LogType::Assert), LogLevel::Error);
    EXPECT_EQ(EngineLogHandler::TypeToLevel(LogType::Warning), LogLevel::Warning);
    EXPECT_EQ(EngineLogHandler::TypeToLevel(LogType::Log), LogLevel::Debug);
    EXPECT_EQ(EngineLogHandler::TypeToLevel(LogType::Exception), LogLevel::Exception);
    EXPECT_EQ(EngineLogHandler::TypeToLevel(static_cast<LogType>(77)), LogLevel::Undefined);
    EXPECT_EQ(EngineLogHandler::LevelToType(LogLevel::Warning), LogType::Warning);
    EXPECT_EQ(EngineLogHandler::LevelToType(LogLevel::Error), LogType::Error);
    EXPECT_EQ(EngineLogHandler::LevelToType(LogLevel::Exception), LogType::Exception);
    EXPECT_EQ(EngineLogHandler::LevelToType(LogLevel::Info), LogType::Log);
    EXPECT_EQ(EngineLogHandler::LevelToType(LogLevel::Undefined), LogType::Log);
}
