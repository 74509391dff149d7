/*
 * Tests how the log hub passes messages to its registered handlers, using fakes that write their
 * calls into one shared journal. Registration calls Init, removal calls Uninit, and Log runs
 * through the handlers in the order they were registered. Before that, a replaceable responsible
 * object may rewrite the tag, level and message. The journal holds the calls of both fakes in
 * sequence, so comparing it checks order as well as content.
 */
#include "core/errors/SystemExceptions.hpp"
#include "core/logging/FileLogHandler.hpp"
#include "core/logging/LogManager.hpp"
#include "core/logging/MemoryLogHandler.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Quillhaven::QuillCore;
using namespace Quillhaven::QuillCore::Logging;

namespace {

/// Records every call into a shared journal, so the order across handlers shows.
class JournalHandler : public ILogHandler {
public:
    JournalHandler(std::string name, std::vector<std::string>& journal) : _name(std::move(name)), _journal(journal) {}
    void Init() override { _journal.push_back(_name + ".Init"); }
    void Uninit() override { _journal.push_back(_name + ".Uninit"); }
    void Log(std::string_view tag, LogLevel logLevel, std::string_view message) override
    {
        // The check comes before the journal entry, so a failed call leaves no entry and can be
        // told from a completed one.
        if (failOn == message) {
            throw std::runtime_error("handler failed");
        }
        _journal.push_back(_name + ".Log(" + std::string(tag) + "," + LogLevelName(logLevel) + "," +
                           std::string(message) + ")");
    }
    // The default equals no message logged in these tests, so a handler fails only when a test
    // sets this.
    std::string failOn = "\x01";

private:
    std::string _name;
    std::vector<std::string>& _journal;
};

// Changes tag, level and text at once, so a hub that ignored one of the returned parts would show.
// The call count tells whether it is asked once per message or once per handler.
class UpperCaseResponsible : public ILogResponsible {
public:
    int calls = 0;
    // The return type is qualified because Log inside this class names the method.
    Logging::Log Log(std::string_view tag, LogLevel, std::string_view message) override
    {
        ++calls;
        std::string upper(message);
        for (char& c : upper) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        return Logging::Log{true, "R" + std::string(tag), LogLevel::Error, upper};
    }
};

class LogManagerTest : public ::testing::Test {
protected:
    // A hub of its own, not Instance(), so registrations do not carry over between tests.
    LogManager _hub;
    std::vector<std::string> _journal;
    std::shared_ptr<JournalHandler> _a = std::make_shared<JournalHandler>("a", _journal);
    std::shared_ptr<JournalHandler> _b = std::make_shared<JournalHandler>("b", _journal);
};

} // namespace

TEST_F(LogManagerTest, RegisteringTwiceInitsOnceAndKeepsOneEntry)
{
    _hub.RegisterLogHandler(_a);
    _hub.RegisterLogHandler(_a);
    _hub.RegisterLogHandler(_b);
    _hub.Log("Tag", LogLevel::Info, "hello");
    EXPECT_EQ(_journal, (std::vector<std::string>{"a.Init", "b.Init", "a.Log(Tag,Info,hello)", "b.Log(Tag,Info,hello)"}));
    EXPECT_EQ(_hub.GetHandlerCount<JournalHandler>(), 2u);
    EXPECT_THROW(_hub.RegisterLogHandler(nullptr), ArgumentNullException);
}

TEST_F(LogManagerTest, UnregisteringUninitsOnlyRegisteredHandlers)
{
    _hub.RegisterLogHandler(_a);
    // Neither removing a handler that was not added nor removing one twice may reach Uninit: b
    // leaves no entry and a only one.
    _hub.UnregisterLogHandler(_b);
    _hub.UnregisterLogHandler(_a);
    _hub.UnregisterLogHandler(_a);
    _hub.Log("Tag", LogLevel::Info, "dropped");
    EXPECT_EQ(_journal, (std::vector<std::string>{"a.Init", "a.Uninit"}));

    _journal.clear();
    _hub.RegisterLogHandler(_b);
    _hub.RegisterLogHandler(_a);
    _hub.UregisterAll();
    EXPECT_EQ(_journal, (std::vector<std::string>{"b.Init", "a.Init", "b.Uninit", "a.Uninit"}));
    EXPECT_EQ(_hub.GetHandlerCount<ILogHandler>(), 0u);
}

TEST_F(LogManagerTest, ResponsibleRewritesOnceForAllHandlers)
{
    auto responsible = std::make_shared<UpperCaseResponsible>();
    _hub.LogResponsible = responsible;
    _hub.RegisterLogHandler(_a);
    _hub.RegisterLogHandler(_b);
    _hub.Log("Tag", LogLevel::Debug, "quiet");
    EXPECT_EQ(responsible->calls, 1);
    // Entries 0 and 1 are the two Init calls, so the log calls start at 2.
    EXPECT_EQ(_journal[2], "a.Log(RTag,Error,QUIET)");
    EXPECT_EQ(_journal[3], "b.Log(RTag,Error,QUIET)");

    DefaultLogResponsible passThrough;
    Logging::Log same = passThrough.Log("t", LogLevel::Warning, "m");
    EXPECT_FALSE(same.DoLog);
    EXPECT_EQ(same.Tag, "t");
    EXPECT_EQ(same.LogLevel, LogLevel::Warning);
    EXPECT_EQ(same.Message, "m");
    EXPECT_FALSE(Logging::Log::None.DoLog);
    EXPECT_EQ(Logging::Log::None.LogLevel, LogLevel::Undefined);
}

TEST_F(LogManagerTest, HandlerErrorStopsTheRoundAndPropagates)
{
    _hub.RegisterLogHandler(_a);
    _hub.RegisterLogHandler(_b);
    _a->failOn = "bad";
    EXPECT_THROW(_hub.Log("Tag", LogLevel::Info, "bad"), std::runtime_error);
    // a throws before writing and b is not reached, so only the Init entries remain. Both stay
    // registered, and the next message adds two entries, making 4.
    EXPECT_EQ(_journal, (std::vector<std::string>{"a.Init", "b.Init"}));
    _hub.Log("Tag", LogLevel::Info, "good");
    EXPECT_EQ(_journal.size(), 4u);
}

TEST_F(LogManagerTest, GetHandlerFindsTheFirstOfAType)
{
    auto memory1 = std::make_shared<MemoryLogHandler>(100);
    auto memory2 = std::make_shared<MemoryLogHandler>(100);
    _hub.RegisterLogHandler(_a);
    _hub.RegisterLogHandler(memory1);
    _hub.RegisterLogHandler(memory2);
    EXPECT_EQ(_hub.GetHandler<MemoryLogHandler>(), memory1);
    // A base type matches every handler, so this lookup returns the first one registered, and the
    // count below is 3: one journal and two memory handlers.
    EXPECT_EQ(_hub.GetHandler<ILogHandler>(), _a);
    EXPECT_EQ(_hub.GetHandler<FileLogHandler>(), nullptr);
    EXPECT_EQ(_hub.GetHandlerCount<MemoryLogHandler>(), 2u);
    EXPECT_EQ(_hub.GetHandlerCount<ILogHandler>(), 3u);
    EXPECT_EQ(&LogManager::Instance(), &LogManager::Instance());
}
