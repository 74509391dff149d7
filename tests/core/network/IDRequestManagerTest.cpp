/*
 * Checks the matching of responses to requests by identifier, and the filtering of a message
 * connection by type, with hand-driven fakes in place of real connections. A fake records what is
 * sent and raises its events when the test asks, so every answer arrives at a known point and no
 * waiting is needed. For the request manager, scripted identifiers go out with the requests, and
 * the test answers by identifier to settle the returned tasks. For the filter, messages and errors
 * are raised on the underlying connection and observed on the filter's own events.
 */
#include "core/network/IDRequestManager.hpp"

#include "core/network/TypedMessageFilter.hpp"
#include "core/tasks/CancellationTokenSource.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Quillhaven::QuillCore;
using namespace Quillhaven::QuillCore::Network;
using QuillTasks::CancellationTokenSource;
using QuillTasks::QuillTaskStatus;

class FakeRequestConnection : public IRequestResponseConnection<int, std::string, std::string> {
public:
    ResponseEvent& OnResponse() override { return _onResponse; }
    ResponseEvent& OnRequest() override { return _onRequest; }
    void SendRequest(const std::string& data, const int& requestId) override { sent.emplace_back(requestId, data); }
    void SendResponse(const std::string&, const int&) override {}

    // Raises the response event for whatever identifier is given, including ones no request has
    // used, which lets a test send stray, repeated or late answers.
    void Answer(int id, std::string data) { _onResponse.Raise(this, {id, std::move(data)}); }

    std::vector<std::pair<int, std::string>> sent;

private:
    ResponseEvent _onResponse;
    ResponseEvent _onRequest;
};

// Hands out a fixed list of identifiers in order, so a test can force a repeat that a real
// generator should avoid.
class ScriptedIds : public IRequestIdGenerator<int> {
public:
    explicit ScriptedIds(std::vector<int> ids) : _ids(std::move(ids)) {}
    // Asking for more identifiers than were scripted throws std::out_of_range through at(), so a
    // list must cover the requests that draw from it.
    int GetId() override { return _ids.at(_next++); }

private:
    std::vector<int> _ids;
    std::size_t _next = 0;
};

class IDRequestManagerTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeRequestConnection> connection = std::make_shared<FakeRequestConnection>();
};

TEST_F(IDRequestManagerTest, ResponsesResolveTheRequestWithTheirIdentifier)
{
    IDRequestManager<int, std::string, std::string> manager(connection, std::make_shared<ScriptedIds>(std::vector{7, 9}));
    auto first = manager.RegisterRequest("ping");
    auto second = manager.RegisterRequest("pong");
    EXPECT_EQ(connection->sent, (std::vector<std::pair<int, std::string>>{{7, "ping"}, {9, "pong"}}));

    // Answers come in reverse order to show that the identifier, not the order of sending, selects
    // the task: 9 settles the second request while 7 is still waiting.
    connection->Answer(9, "for pong");
    connection->Answer(42, "nobody asked");
    EXPECT_EQ(first->Status(), QuillTaskStatus::Pending);
    EXPECT_EQ(second->Result(), "for pong");

    // Identifier 9 is no longer waiting, so this answer is ignored and the first result stays.
    connection->Answer(9, "second answer");
    EXPECT_EQ(second->Result(), "for pong");
    connection->Answer(7, "for ping");
    EXPECT_EQ(first->Result(), "for ping");
    EXPECT_EQ(manager.WaitingRequestCount(), 0u);
}

// Both requests draw identifier 1. The second must fail without replacing the first entry, or the
// later answer could not reach the task already handed out.
TEST_F(IDRequestManagerTest, RepeatedIdentifierIsReportedAndTheFirstKeepsWaiting)
{
    IDRequestManager<int, std::string, std::string> manager(connection, std::make_shared<ScriptedIds>(std::vector{1, 1}));
    auto first = manager.RegisterRequest("a");
    try {
        manager.RegisterRequest("b");
        FAIL() << "expected an error";
    } catch (const IDDuplicationException& error) {
        EXPECT_EQ(error.Message(), "_idGenerator generates same id twice");
        // The cause is kept as the inner exception, so the underlying argument error is still
        // available to callers.
        EXPECT_NE(std::dynamic_pointer_cast<const ArgumentException>(error.InnerException()), nullptr);
    }
    connection->Answer(1, "answer");
    EXPECT_EQ(first->Result(), "answer");
}

TEST_F(IDRequestManagerTest, CancellationRejectsWaitingRequests)
{
    // Four identifiers cover the four registrations below, even if the last one draws an
    // identifier before it is turned down.
    IDRequestManager<int, std::string, std::string> manager(connection,
                                                            std::make_shared<ScriptedIds>(std::vector{1, 2, 3, 4}));
    CancellationTokenSource token;
    // Just this request is tied to the token, so cancelling it must leave the second one pending.
    auto cancelled = manager.RegisterRequest("a", token.Token());
    auto other = manager.RegisterRequest("b");
    token.Cancel();
    EXPECT_EQ(cancelled->Status(), QuillTaskStatus::Rejected);
    EXPECT_EQ(other->Status(), QuillTaskStatus::Pending);
    // The cancelled request's answer still arrives, and it must not change a task that has already
    // been rejected.
    connection->Answer(1, "too late");
    EXPECT_EQ(cancelled->Status(), QuillTaskStatus::Rejected);

    auto third = manager.RegisterRequest("c");
    manager.CancelAllRequests();
    for (const auto& task : {other, third}) {
        ASSERT_EQ(task->Status(), QuillTaskStatus::Rejected);
        // The task's error is a wrapper, so the cancellation type is looked for one level down.
        EXPECT_NE(std::dynamic_pointer_cast<const RequestCanceledException>(task->Error()->InnerException()), nullptr);
    }

    CancellationTokenSource already;
    already.Cancel();
    EXPECT_EQ(manager.RegisterRequest("d", already.Token())->Status(), QuillTaskStatus::Rejected);
    // The count is three, for a, b and c: a request whose token is already cancelled is rejected
    // without being sent.
    EXPECT_EQ(connection->sent.size(), 3u);
}

TEST_F(IDRequestManagerTest, ArgumentsAreChecked)
{
    using Manager = IDRequestManager<int, std::string, std::string>;
    // The alias is needed because the commas of a template argument list would be read by the
    // macro as separators between its own arguments.
    EXPECT_THROW(Manager(nullptr, std::make_shared<ScriptedIds>(std::vector{1})), ArgumentNullException);
    EXPECT_THROW(Manager(connection, nullptr), ArgumentNullException);
}

// The virtual destructor makes the type polymorphic, which lets a message held through a base
// pointer be recognised as Ping or Pong at run time.
struct Message {
    virtual ~Message() = default;
};
struct Ping : Message {};
struct Pong : Message {};

class FakeDataConnection : public IDataConnection<std::shared_ptr<Message>, std::shared_ptr<Message>> {
public:
    ErrorEvent& OnError() override { return _onError; }
    IDataSender<std::shared_ptr<Message>>::DataEvent& OnDataSent() override { return _onSent; }
    IDataReceiver<std::shared_ptr<Message>>::DataEvent& OnDataReceived() override { return _onReceived; }
    // Records the message without raising the sent event, so any such event seen by a test has
    // another origin.
    void Send(const std::shared_ptr<Message>& data) override { sent.push_back(data); }

    void Receive(std::shared_ptr<Message> message) { _onReceived.Raise(this, {std::move(message)}); }
    void RaiseError() { _onError.Raise(this, {std::make_shared<IOException>("broken")}); }

    std::vector<std::shared_ptr<Message>> sent;

private:
    ErrorEvent _onError;
    IDataSender<std::shared_ptr<Message>>::DataEvent _onSent;
    IDataReceiver<std::shared_ptr<Message>>::DataEvent _onReceived;
};

TEST(TypedMessageFilterTest, PassesOnlyMessagesOfItsReceiveType)
{
    auto base = std::make_shared<FakeDataConnection>();
    TypedMessageFilter<Message, Ping, Message, Pong> filter(base);
    // Senders are kept as plain addresses because the test needs nothing but their identity.
    std::vector<const void*> senders;
    int received = 0;
    filter.OnDataReceived().Add([&](const void* sender, const auto& args) {
        senders.push_back(sender);
        // Adds one just when the data is present, so a Pong that lost its pointer in the cast
        // would leave the count at zero.
        received += args.Data != nullptr;
    });
    std::string error;
    filter.OnError().Add([&](const void* sender, const ErrorSourceEventArgs& args) {
        senders.push_back(sender);
        error = args.Exception->Message();
    });
    int sentEvents = 0;
    filter.OnDataSent().Add([&](const void*, const auto&) { ++sentEvents; });

    base->Receive(std::make_shared<Ping>());
    EXPECT_EQ(received, 0);
    base->Receive(std::make_shared<Pong>());
    EXPECT_EQ(received, 1);
    base->RaiseError();
    EXPECT_EQ(error, "broken");
    // The Ping left no entry; the Pong and the error each left one, and both name the filter as
    // sender and not the connection underneath.
    EXPECT_EQ(senders, (std::vector<const void*>{&filter, &filter}));

    auto ping = std::make_shared<Ping>();
    filter.Send(ping);
    EXPECT_EQ(base->sent, std::vector<std::shared_ptr<Message>>{ping});
    // The fake does not raise its sent event, so this one comes from the filter itself.
    EXPECT_EQ(sentEvents, 1);
    EXPECT_THROW(filter.Send(nullptr), ArgumentNullException);
    EXPECT_EQ(filter.OnDataReceived().Count(), 2u);
}

TEST(TypedMessageFilterTest, StopsListeningWhenGone)
{
    // The inner block ends the filter's life while the connection lives on. Its handlers must be
    // gone by then, since the message raised afterwards would otherwise call into a destroyed
    // object.
    auto base = std::make_shared<FakeDataConnection>();
    {
        TypedMessageFilter<Message, Ping, Message, Pong> filter(base);
        EXPECT_EQ(base->OnDataReceived().Count(), 1u);
    }
    EXPECT_EQ(base->OnDataReceived().Count(), 0u);
    EXPECT_EQ(base->OnError().Count(), 0u);
    base->Receive(std::make_shared<Pong>());
    // The extra parentheses keep the macro from splitting the template arguments at their commas.
    EXPECT_THROW((TypedMessageFilter<Message, Ping, Message, Pong>(nullptr)), ArgumentNullException);
}

} // namespace
