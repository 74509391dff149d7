/*
 * Sends error reports to a loopback HTTP server and checks both the request that arrives and how
 * the returned task ends. Version 2 puts the fields in the query and the log in the body; version
 * 1 sends everything as a form. Before a request goes out, the log loses its control characters
 * and is cut to a size limit, and bad input ends the call early. The answer's text then decides
 * between resolved and rejected. Direct clients can raise on bad input, whereas the facades turn
 * that into a rejected task. Tasks that reach the network need Finish to pump them.
 */
#include "common/MessageOf.hpp"
#include "core/flogs/FlogsManagerFacade.hpp"

#include "core/coroutines/ManualTimeProvider.hpp"
#include "core/errors/SystemExceptions.hpp"
#include "core/flogs/FlogsExceptions.hpp"
#include "core/network/HttpManager.hpp"

#include "common/http/LoopbackServer.hpp"
#include "common/http/WebPump.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Quillhaven::QuillCore;
using namespace Quillhaven::QuillCore::Flogs;
using QuillTasks::QuillTaskStatus;

using TestCommon::MessageOf;

// Unwraps one level, since a rejected task wraps the actual reason. The result is null for a task
// without an error, so callers that read its message rely on a rejection.
ExceptionPtr Reason(const QuillTasks::QuillTaskPtr<>& task)
{
    return task->Error() ? task->Error()->InnerException() : nullptr;
}

// Setting the trace by hand makes the log text predictable; without any trace the report would be
// refused.
std::shared_ptr<Exception> RaisedError(const std::string& message, const std::string& trace)
{
    auto error = std::make_shared<InvalidOperationException>(message);
    error->SetStackTrace(trace);
    return error;
}

/// A remote-log service on loopback; the path picks the answer.
class FlogsManagerTest : public ::testing::Test {
protected:
    FlogsManagerTest()
    {
        // Status and text are captured by value because the route handlers run long after this
        // constructor has returned.
        auto answer = [](int status, std::string text) {
            return [status, text](const httplib::Request&, httplib::Response& res) {
                res.status = status;
                res.set_content(text, "text/plain");
            };
        };
        server.Routes().Post("/addlog", answer(200, "success"));
        server.Routes().Post("/loud/addlog", answer(500, "Success"));
        server.Routes().Post("/shout/addlog", answer(202, "ACCEPTED"));
        server.Routes().Post("/ok/addlog", answer(200, "OK"));
        // The body would count as success, so a rejection on this route can only come from the
        // charset.
        server.Routes().Post("/klingon/addlog", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("success", "text/plain; charset=klingon");
        });
        // The routes are complete before the server starts to answer.
        server.Start();
    }

    FlogsConfigPtr Config(const std::string& path = "/addlog") const
    {
        return std::make_shared<FlogsConfig>(server.Url(path), "proj");
    }

    // Each round serves the web system and also moves the manual clock by one 1/60 s frame, so the
    // same helper completes requests of the direct connection and of the frame-driven manager.
    bool Finish(const QuillTasks::QuillTaskPtr<>& task)
    {
        return TestCommon::PumpUntil(web, [&] { return task->Status() != QuillTaskStatus::Pending; },
                                     [&] { ticks->Tick(1.0f / 60); });
    }

    // This transport runs on the fixture's clock and web system, so its requests advance only
    // while a test pumps them.
    std::shared_ptr<HttpSystem::HttpManager> FrameDriven()
    {
        auto manager = std::make_shared<HttpSystem::HttpManager>(ticks, std::make_shared<HttpSystem::HttpTransportSettings>(), &web);
        manager->Init();
        return manager;
    }

    // The connection is built on web, so web has to be declared before it and is destroyed after
    // it; the server outlives both.
    TestCommon::LoopbackServer server;
    Engine::Web::WebRequestSystem web;
    std::shared_ptr<HttpSystem::EngineHttpConnection> connection = std::make_shared<HttpSystem::EngineHttpConnection>(web);
    std::shared_ptr<CoroutineSystem::ManualTimeProvider> ticks = std::make_shared<CoroutineSystem::ManualTimeProvider>();
};

TEST_F(FlogsManagerTest, ConstructorsRefuseMissingParts)
{
    EXPECT_EQ(MessageOf([] { FlogsConfig("", "p"); }), "FlogsURI can not be null or empty!");
    EXPECT_EQ(MessageOf([] { FlogsConfig("http://x/addlog", ""); }), "ProjectName can not be null or empty!");
    EXPECT_EQ(MessageOf([&] { FlogsManagerV2(nullptr, connection); }), "flogsConfig can not be null!");
    // The typed empty pointer states which transport interface is meant, which a bare nullptr
    // would not.
    EXPECT_EQ(MessageOf([&] { FlogsManagerV2(Config(), std::shared_ptr<HttpSystem::IHttpConnection>()); }),
              "httpManager can not be null!");
    EXPECT_EQ(MessageOf([&] { FlogsManagerV1Facade(Config(), std::shared_ptr<HttpSystem::IHttpManager>()); }),
              "httpManager can not be null!");
    EXPECT_EQ(FlogsManagerV2(Config(), connection).Version(), "2");
    FlogsManagerV1 v1(Config(), connection);
    EXPECT_EQ(v1.Version(), "1");
    ASSERT_TRUE(v1.HttpHeaders());
    EXPECT_EQ(v1.HttpHeaders()->find("Content-Type")->second, "application/x-www-form-urlencoded");
}

TEST_F(FlogsManagerTest, VersionTwoPutsTheFieldsInTheQueryAndTheTextInTheBody)
{
    FlogsManagerV2 flogs(Config(), connection);
    auto task = flogs.SendException(RaisedError("went wrong", "at first\nat second\nat third"),
                                    FlogsFields{{"device", "a b"}});
    ASSERT_TRUE(Finish(task));
    EXPECT_EQ(task->Status(), QuillTaskStatus::Resolved);
    auto request = server.LastRequest();
    // The caller's fields come first, followed by project, type and v. A space becomes %20 in the
    // query, unlike the plus sign in a version 1 form.
    EXPECT_EQ(request.Target, "/addlog?device=a%20b&project=proj&type=exception&v=2");
    EXPECT_EQ(request.Headers.find("Content-Type")->second, "text/plain; charset=utf-8");
    // The log is the message, a space and the first two trace lines joined without a break; the
    // third line is dropped.
    EXPECT_EQ(request.Body, "went wrong at firstat second");
}

TEST_F(FlogsManagerTest, VersionOneSendsAFormInFieldOrder)
{
    FlogsManagerV1 flogs(Config(), connection);
    auto task = flogs.SendCrash(RaisedError("crashed & burned", "top\nnext"), FlogsFields{{"build", "7"}});
    ASSERT_TRUE(Finish(task));
    EXPECT_EQ(task->Status(), QuillTaskStatus::Resolved);
    auto request = server.LastRequest();
    EXPECT_EQ(request.Target, "/addlog");
    EXPECT_EQ(request.Headers.find("Content-Type")->second, "application/x-www-form-urlencoded; charset=utf-8");
    // The log comes last in the form. Its ampersand is escaped to %26, since a bare one would
    // start a new field.
    EXPECT_EQ(request.Body, "build=7&project=proj&type=crash&log=crashed+%26+burned+topnext");
}

TEST_F(FlogsManagerTest, TheAnswersTextDecidesNotItsStatus)
{
    struct Case {
        const char* path;
        bool delivered;
    };
    // Status 500 with "Success" counts as delivered, while 200 with "OK" does not: only the words
    // in the text matter, in any letter case.
    for (const Case& c : {Case{"/loud/addlog", true}, Case{"/shout/addlog", true}, Case{"/ok/addlog", false}}) {
        FlogsManagerV2Facade flogs(Config(c.path), connection);
        auto task = flogs.Send("exception", "text");
        ASSERT_TRUE(Finish(task));
        EXPECT_EQ(task->Status() == QuillTaskStatus::Resolved, c.delivered) << c.path;
        if (!c.delivered) {
            // A facade rejects with the client's aggregate error.
            EXPECT_EQ(Reason(task)->InnerException()->Message(), "Got unexpected server responce: OK");
        }
    }
    FlogsManagerV1 v1(Config("/ok/addlog"), connection);
    auto refused = v1.Send("exception", "text");
    ASSERT_TRUE(Finish(refused));
    // Version 1 also reports the status, and prints 200 by its name OK. The misspelled wording is
    // part of the expected message and has to match exactly.
    EXPECT_EQ(Reason(refused)->Message(), "Got unexpected server responce: HTTPCode:OK text: OK");
}

TEST_F(FlogsManagerTest, NoAnswerRejectsBothVersions)
{
    TestCommon::RefusingPort refusing;
    FlogsManagerV2 v2(std::make_shared<FlogsConfig>(refusing.Url("/addlog"), "proj"), connection);
    FlogsManagerV1 v1(std::make_shared<FlogsConfig>(refusing.Url("/addlog"), "proj"), connection);
    // Both reports are started before either is awaited, and pumping for the first also serves the
    // second.
    auto two = v2.Send("exception", "x");
    auto one = v1.Send("exception", "x");
    ASSERT_TRUE(Finish(two));
    ASSERT_TRUE(Finish(one));
    EXPECT_EQ(Reason(two)->Message(), "Got unexpected server responce: ");
    // Without an answer there is no status to name, so version 1 prints 0 and the text stays
    // empty.
    EXPECT_EQ(Reason(one)->Message(), "Got unexpected server responce: HTTPCode:0 text: ");
}

TEST_F(FlogsManagerTest, AnAnswerInACharsetNobodyReadsRejectsBothVersions)
{
    FlogsManagerV2 v2(Config("/klingon/addlog"), connection);
    FlogsManagerV1 v1(Config("/klingon/addlog"), connection);
    auto two = v2.Send("exception", "x");
    auto one = v1.Send("exception", "x");
    ASSERT_TRUE(Finish(two));
    ASSERT_TRUE(Finish(one));
    // The decoding error itself becomes the reason; the text is not searched for a success word.
    EXPECT_EQ(Reason(two)->Message(), "The character set provided in ContentType is invalid.");
    EXPECT_EQ(Reason(one)->Message(), "The character set provided in ContentType is invalid.");
}

TEST_F(FlogsManagerTest, ControlCharactersExceptLineBreaksAreRemoved)
{
    FlogsManagerV2 flogs(Config(), connection);
    // The literal is split because a hex escape takes in as many hex digits as follow: "\x0b"
    // would swallow the c and "\x7f" the f. The zero byte is added as a char, as it would end a C
    // string.
    auto task = flogs.Send("exception", std::string("a\tb\x0b") + "c\nd\re\x7f" + '\0' + "f\x1b");
    ASSERT_TRUE(Finish(task));
    // Tab, vertical tab, delete, zero and escape are gone, while both line feed and carriage
    // return stay.
    EXPECT_EQ(server.LastRequest().Body, "abc\nd\ref");
    EXPECT_EQ(FlogsManagerBase::RemoveControlSymbols("\x01\x02\x08\x0c\x0e\x1f"), "");
    // Bytes from 0x80 up belong to UTF-8 characters and must pass untouched, or the two-byte
    // letter would be broken.
    EXPECT_EQ(FlogsManagerBase::RemoveControlSymbols("h\xC3\xA9llo\n"), "h\xC3\xA9llo\n");
}

TEST_F(FlogsManagerTest, ALogOfOnlyControlCharactersIsRefusedWithoutARequest)
{
    FlogsManagerV2 flogs(Config(), connection);
    auto task = flogs.Send("exception", "\t\v");
    // Removing the control characters leaves an empty text, which is then refused. The task is
    // already rejected when Send returns, so no pumping is needed.
    ASSERT_EQ(task->Status(), QuillTaskStatus::Rejected);
    EXPECT_EQ(Reason(task)->Message(), "source cant be null or empty!");
    EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(FlogsManagerTest, ATooLongLogIsCutAndReported)
{
    FlogsManagerV2 flogs(Config(), connection);
    std::vector<ExceptionPtr> raised;
    // Cutting does not fail the report: it is announced through this event while the shortened log
    // is still sent.
    flogs.AddOnSendException([&](IFlogsManager& sender, const ExceptionPtr& e) {
        EXPECT_EQ(&sender, &flogs);
        raised.push_back(e);
    });
    auto task = flogs.Send("exception", std::string(3'000'000, 'a'));
    ASSERT_TRUE(Finish(task));
    EXPECT_EQ(task->Status(), QuillTaskStatus::Resolved);
    // The limit of 2,048,000 bytes is divided by four bytes per unit, so 512,000 characters are
    // kept even though plain ASCII would fit four times as many.
    EXPECT_EQ(server.LastRequest().Body, std::string(2'048'000 / 4, 'a'));
    ASSERT_EQ(raised.size(), 1u);
    auto tooLong = std::dynamic_pointer_cast<const LogTooLongException>(raised[0]);
    ASSERT_TRUE(tooLong);
    // The size given is that of the log before the cut.
    EXPECT_EQ(tooLong->LogSize(), 3'000'000u);
    EXPECT_EQ(tooLong->Message(), "Log too long to send, original size: 3000000 bytes");
}

// A text within the limit is returned whole. Otherwise the limit divided by four, but at least 1,
// gives the number of UTF-16 units to keep, and a surrogate pair is not split. The return value
// tells whether anything was cut.
TEST(FlogsCutTest, CutsKeepWholeCharactersWithinTheLimit)
{
    struct Case {
        std::string source;
        int maxByteSize;
        bool cut;
        std::string kept;
    };
    const std::string e = "\xC3\xA9";             // one unit, two bytes
    const std::string face = "\xF0\x9F\x98\x80";  // two units, four bytes
    // Two rows worked out: three two-byte letters take 6 bytes, over the limit of 5, and 5 / 4
    // keeps one unit, a single letter. Three faces take 12 bytes, over 11, and 11 / 4 gives two
    // units, exactly one face.
    const std::vector<Case> cases = {
        {"abc", 3, false, "abc"},
        {"abcdefgh", 7, true, "a"},  // 7 / 4 = 1 unit
        {"abc", 1, true, "a"},       // at least one character
        {e + e + e, 5, true, e},
        {face + "x", 4, true, face},      // one unit asked for, the pair is kept whole
        {"ab" + face + "cdefghijkl", 15, true, "ab"},  // 3 units asked for; the pair would need units 3 and 4
        {face + face + face, 11, true, face},
    };
    for (const Case& c : cases) {
        std::string kept;
        EXPECT_EQ(FlogsManagerBase::CutStringToSize(c.source, kept, c.maxByteSize), c.cut) << c.source;
        EXPECT_EQ(kept, c.kept) << c.source << " / " << c.maxByteSize;
    }
    std::string kept;
    EXPECT_EQ(MessageOf([&] { FlogsManagerBase::CutStringToSize("", kept, 10); }), "source cant be null or empty!");
    EXPECT_EQ(MessageOf([&] { FlogsManagerBase::CutStringToSize("a", kept, 0); }), "maxByteSize cant be less then 1!");
    // The limit of 0 raises the specific out-of-range kind, which callers can tell apart from the
    // refusal of an empty text by its message.
    EXPECT_THROW(FlogsManagerBase::CutStringToSize("a", kept, 0), ArgumentOutOfRangeException);
}

TEST(FlogsCutTest, UrlEncodedCutMeasuresTheEscapedText)
{
    std::string kept;
    // The escaped form has exactly 3 bytes, so a text that just meets the limit is not cut.
    EXPECT_FALSE(FlogsManagerBase::CutStringToSizeUrlEncoded("a b", kept, 3));  // "a+b"
    EXPECT_EQ(kept, "a b");
    EXPECT_TRUE(FlogsManagerBase::CutStringToSizeUrlEncoded("\xC3\xA9\xC3\xA9", kept, 11));  // 12 escaped bytes
    EXPECT_EQ(kept, "\xC3\xA9");
    // Thirty ampersands escape to 90 bytes. Two are kept, which is 6 escaped bytes out of the 24
    // allowed, so the cut stays well below the limit instead of filling it.
    EXPECT_TRUE(FlogsManagerBase::CutStringToSizeUrlEncoded(std::string(30, '&'), kept, 24));
    EXPECT_EQ(kept, "&&");
    // A space becomes a plus sign, while reserved characters and each byte of a UTF-8 letter
    // become a percent sign with two uppercase hex digits.
    EXPECT_EQ(FlogsManagerBase::FormEscape("a b&c=d\xC3\xA9"), "a+b%26c%3Dd%C3%A9");
}

TEST_F(FlogsManagerTest, ACallersTypeFieldRejectsTheReport)
{
    FlogsManagerV2 flogs(Config(), connection);
    // The client adds its own type field, so one from the caller collides with it, and the report
    // is rejected before a request is made.
    auto task = flogs.Send("exception", "x", FlogsFields{{"type", "mine"}});
    ASSERT_EQ(task->Status(), QuillTaskStatus::Rejected);
    EXPECT_EQ(Reason(task)->Message(), "An item with the same key has already been added. Key: type");
    // An empty type is refused just like an empty log in the line after next.
    auto empty = flogs.Send("", "x");
    EXPECT_EQ(empty->Status(), QuillTaskStatus::Rejected);
    EXPECT_EQ(flogs.Send("exception", "")->Status(), QuillTaskStatus::Rejected);
    EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(FlogsManagerTest, AnErrorNeverRaisedIsAnnouncedThenRefused)
{
    FlogsManagerV2Facade facade(Config(), connection);
    std::vector<std::string> announced;
    facade.AddOnSendException([&](IFlogsManager&, const ExceptionPtr& e) { announced.push_back("exception " + e->Message()); });
    facade.AddOnSendCrash([&](IFlogsManager&, const ExceptionPtr& e) { announced.push_back("crash " + e->Message()); });
    // Made but not raised, so it has no stack trace to report.
    auto bare = std::make_shared<FormatException>("made, not raised");

    // Calling the wrapped client directly shows the raise that the facade otherwise turns into a
    // rejected task.
    EXPECT_EQ(MessageOf([&] { facade.flogsManager->SendException(bare); }), "StackTrace can not be null!");
    auto exception = facade.SendException(bare);
    auto crash = facade.SendCrash(bare);
    EXPECT_EQ(exception->Status(), QuillTaskStatus::Rejected);
    EXPECT_EQ(Reason(exception)->Message(), "StackTrace can not be null!");
    EXPECT_EQ(crash->Status(), QuillTaskStatus::Rejected);
    // The handlers run before the trace is checked, so refused errors are announced as well. The
    // first entry comes from the direct call on the wrapped client, which shows that handlers
    // added to the facade listen to that client; the other two come from the facade's own calls.
    EXPECT_EQ(announced, (std::vector<std::string>{"exception made, not raised", "exception made, not raised",
                                                   "crash made, not raised"}));
    EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(FlogsManagerTest, FacadesNeverRaise)
{
    FlogsManagerV1Facade v1(Config(), connection);
    FlogsManagerV2Facade v2(Config(), connection);
    // Going through the interface pointer runs the same null and empty input against both facades.
    for (IFlogsManager* flogs : std::vector<IFlogsManager*>{&v1, &v2}) {
        EXPECT_EQ(flogs->SendException(nullptr)->Status(), QuillTaskStatus::Rejected);
        EXPECT_EQ(flogs->SendCrash(nullptr)->Status(), QuillTaskStatus::Rejected);
        EXPECT_EQ(flogs->Send("", "")->Status(), QuillTaskStatus::Rejected);
    }
    EXPECT_EQ(v1.Version(), "1");
    EXPECT_EQ(v2.Version(), "2");
    // A valid report still gets through, so the facades are not merely rejecting everything.
    auto delivered = v2.SendException(RaisedError("m", "t"));
    ASSERT_TRUE(Finish(delivered));
    EXPECT_EQ(delivered->Status(), QuillTaskStatus::Resolved);
}

TEST_F(FlogsManagerTest, UnsubscribedHandlersStopRunning)
{
    FlogsManagerV2Facade flogs(Config(), connection);
    int calls = 0;
    auto id = flogs.AddOnSendException([&](IFlogsManager&, const ExceptionPtr&) { ++calls; });
    // The task is left unpumped on purpose of the check: the handler runs during the call itself,
    // not when the answer arrives.
    flogs.SendException(RaisedError("a", "b"));
    flogs.RemoveOnSendException(id);
    flogs.SendException(RaisedError("a", "b"));
    EXPECT_EQ(calls, 1);
}

TEST_F(FlogsManagerTest, OverTheFrameDrivenTransport)
{
    FlogsManagerV2 v2(Config(), FrameDriven());
    auto two = v2.SendException(RaisedError("boom", "l1\nl2"), FlogsFields{{"k", "v"}});
    ASSERT_TRUE(Finish(two));
    EXPECT_EQ(two->Status(), QuillTaskStatus::Resolved);
    EXPECT_EQ(server.LastRequest().Target, "/addlog?k=v&project=proj&type=exception&v=2");
    // This transport sends the content type as given, whereas the direct connection appends ";
    // charset=utf-8".
    EXPECT_EQ(server.LastRequest().Headers.find("Content-Type")->second, "text/plain");
    EXPECT_EQ(server.LastRequest().Body, "boom l1l2");

    FlogsManagerV1 v1(Config(), FrameDriven());
    auto one = v1.Send("crash", "a b");
    ASSERT_TRUE(Finish(one));
    EXPECT_EQ(one->Status(), QuillTaskStatus::Resolved);
    EXPECT_EQ(server.LastRequest().Body, "project=proj&type=crash&log=a+b");

    FlogsManagerV1 refused(Config("/ok/addlog"), FrameDriven());
    auto no = refused.Send("crash", "x");
    ASSERT_TRUE(Finish(no));
    // The rejection text depends on the transport: here version 1 shows the numeric code 200,
    // where the direct connection led to the name OK.
    EXPECT_EQ(Reason(no)->Message(), "Got unexpected server responce: Responce code: 200 text: OK");
}

TEST(FlogsAnswerRuleTest, SuccessOrAcceptedInAnyCase)
{
    struct Case {
        std::optional<std::string> text;
        bool success;
    };
    // The word may stand anywhere in the text, so "SUCCESSFUL" and "Request Accepted" both pass. A
    // missing text and an empty one count as failure.
    const Case cases[] = {{std::nullopt, false}, {"", false},         {"success", true}, {"Request Accepted", true},
                          {"OK", false},         {"SUCCESSFUL", true}, {"fail", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(FlogsManagerBase::ContainsSuccessWord(c.text), c.success) << c.text.value_or("<none>");
    }
}

TEST(FlogsLogTextTest, ExceptionLogIsMessageSpaceAndTwoLines)
{
    // The two trace lines run together because the line break between them is not kept.
    EXPECT_EQ(FlogsManagerBase::GetLogFromException(*RaisedError("m", "one\ntwo\nthree")), "m onetwo");
    EXPECT_EQ(FlogsManagerBase::GetLogFromException(*RaisedError("m", "single")), "m single");
    // A message alone is not enough: an error without a trace raises instead of giving a shorter
    // log.
    EXPECT_EQ(MessageOf([] { FlogsManagerBase::GetLogFromException(FormatException("x")); }), "StackTrace can not be null!");
}

} // namespace
