/*
 * Checks that a web request fails once an answer goes over its limit, and that answers within the
 * limit arrive whole. Raw servers write bytes straight to a connection, so they can send endless
 * or malformed answers, while the loopback server returns a body of the size asked for. Each test
 * sets the request up, sends it and pumps the system until the operation is done, and only then
 * reads the result. A request's own limit takes the place of the facility's default.
 */
#include "engine/web/WebRequest.hpp"

#include "common/http/LoopbackServer.hpp"
#include "common/http/RawServer.hpp"
#include "common/http/WebPump.hpp"
#include "engine/web/WebRequestSystem.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using Engine::Web::WebRequest;
using Engine::Web::WebRequestResult;
using Engine::Web::WebRequestSystem;
using Engine::Web::WebRequestSystemSettings;
using TestCommon::LoopbackServer;
using TestCommon::PumpUntil;
using TestCommon::RawServer;
namespace RawBehaviours = TestCommon::RawBehaviours;

// 262144 bytes, small enough that a 300 KiB test body goes over it.
constexpr std::uint64_t FacilityLimit = 256 * 1024;

/// One way of answering with more than a request may take.
struct OversizeCase {
    const char* name;
    std::function<RawServer::Behaviour()> server;
    /// The request's own limit; 0 leaves the facility's.
    std::uint64_t requestLimit;
    /// A piece of the error that names what was over the limit.
    const char* errorPart;
};

// The two values are copied into the lambda because it runs after this function has returned.
// Without a Content-Length the client cannot know the size in advance and has to count bytes as
// they come.
RawServer::Behaviour FixedBody(std::size_t length, bool announced)
{
    return [length, announced](TestCommon::RawConnection& connection) {
        if (!connection.ReadRequest()) {
            return;
        }
        std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n";
        head += announced ? "Content-Length: " + std::to_string(length) + "\r\n\r\n" : "Connection: close\r\n\r\n";
        connection.Write(head + std::string(length, 'b'));
    };
}

RawServer::Behaviour EndlessHeaders()
{
    return [](TestCommon::RawConnection& connection) {
        if (!connection.ReadRequest() || !connection.Write("HTTP/1.1 200 OK\r\n")) {
            return;
        }
        // Each line adds 212 bytes and the blank line that ends the headers is never sent, so the
        // body never starts. The loop stops only when a write fails.
        while (connection.Write("X-Filler: " + std::string(200, 'h') + "\r\n")) {
        }
    };
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the type's namespace;
// failures then show the case name and not raw bytes.
void PrintTo(const OversizeCase& oversize, std::ostream* out)
{
    *out << oversize.name;
}

class WebRequestOversizeTest : public ::testing::TestWithParam<OversizeCase> {
protected:
    WebRequestSystem web{WebRequestSystemSettings{.DefaultMaxResponseBytes = FacilityLimit}};
};

TEST_P(WebRequestOversizeTest, FailsTheRequestWithoutHoldingMoreThanTheLimit)
{
    const auto& param = GetParam();
    RawServer server(param.server());
    auto request = web.Get(server.Url("/big"));
    request->MaxResponseBytes(param.requestLimit);
    // Repeats the rule for 0, so that the checks below know which limit applies: 262144 for a case
    // with 0, 4096 for the endless chunks.
    const std::uint64_t limit = param.requestLimit > 0 ? param.requestLimit : FacilityLimit;
    auto operation = request->SendWebRequest();

    ASSERT_TRUE(PumpUntil(web, [&] { return operation->IsDone(); }));
    EXPECT_EQ(request->Result(), WebRequestResult::ConnectionError);
    EXPECT_NE(request->Error().find(param.errorPart), std::string::npos) << request->Error();
    // The message has to give the limit in force as a decimal number, which tells a request's own
    // limit from the default.
    EXPECT_NE(request->Error().find(std::to_string(limit)), std::string::npos) << request->Error();
    EXPECT_LE(request->DownloadedBytes(), limit);
    EXPECT_LE(request->DownloadHandler()->Data().size(), limit);
    EXPECT_FALSE(request->DownloadHandler()->IsDone());
}

// The first two cases fail on the announced length, the others only while the body is read:
// endless chunks against 4096, 307200 bytes against the default 262144, and 1001 against 1000, the
// smallest possible excess.
INSTANTIATE_TEST_SUITE_P(
    Answers, WebRequestOversizeTest,
    ::testing::Values(
        OversizeCase{"GigabyteAnnounced", [] { return RawBehaviours::AnnouncedBody(1ull << 30); }, 0, "announces"},
        OversizeCase{"LengthBeyondAnyNumber",
                     [] {
                         return [](TestCommon::RawConnection& connection) {
                             connection.ReadRequest();
                             // The number does not fit in 64 bits, so it must count as too large
                             // and not wrap to a small length. No body follows, so the header
                             // alone has to cause the failure.
                             connection.Write("HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n");
                             connection.HoldOpen();
                         };
                     },
                     0, "announces"},
        OversizeCase{"EndlessChunks", [] { return RawBehaviours::EndlessChunkedBody(); }, 4096, "over the limit"},
        OversizeCase{"UnannouncedUntilClose", [] { return FixedBody(300 * 1024, false); }, 0, "over the limit"},
        OversizeCase{"OneByteOverItsOwnLimit", [] { return FixedBody(1001, false); }, 1000, "over the limit"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(WebRequestHeaderLimitTest, EndlessHeadersFailTheRequest)
{
    RawServer server(EndlessHeaders());
    WebRequestSystem web;
    auto request = web.Get(server.Url("/"));
    auto operation = request->SendWebRequest();
    ASSERT_TRUE(PumpUntil(web, [&] { return operation->IsDone(); }));
    EXPECT_EQ(request->Result(), WebRequestResult::ConnectionError);
    EXPECT_NE(request->Error().find("headers"), std::string::npos) << request->Error();
    std::size_t held = 0;
    for (const auto& [name, value] : request->GetResponseHeaders()) {
        held += name.size() + value.size();
    }
    EXPECT_LE(held, WebRequest::MaxHeaderBytes);
}

class WebRequestLimitTest : public ::testing::Test {
protected:
    // The route answers with as many bytes as n says, so a test picks the body size in its URL;
    // text that is not a number makes std::stoul throw.
    WebRequestLimitTest()
    {
        server.Routes().Get("/sized", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::string(std::stoul(req.get_param_value("n")), 's'), "text/plain");
        });
        server.Start();
    }

    // Returns the request it was given so that calls can be chained. EXPECT is needed here, since
    // GoogleTest's ASSERT macros return void and would not compile in this function.
    std::shared_ptr<WebRequest> Run(std::shared_ptr<WebRequest> request)
    {
        auto operation = request->SendWebRequest();
        EXPECT_TRUE(PumpUntil(web, [&] { return operation->IsDone(); }));
        return request;
    }

    // Declared before web and so destroyed after it: the server outlives the system that talks to
    // it.
    LoopbackServer server;
    WebRequestSystem web{WebRequestSystemSettings{.DefaultMaxResponseBytes = FacilityLimit}};
};

// The limit is inclusive: 1000 bytes pass under a limit of 1000, where 1001 fail in the table
// above.
TEST_F(WebRequestLimitTest, ABodyOfExactlyTheLimitArrives)
{
    auto request = web.Get(server.Url("/sized?n=1000"));
    request->MaxResponseBytes(1000);
    Run(request);
    EXPECT_EQ(request->Result(), WebRequestResult::Success) << request->Error();
    EXPECT_EQ(request->DownloadHandler()->Data().size(), 1000u);
    EXPECT_TRUE(request->DownloadHandler()->IsDone());
}

TEST_F(WebRequestLimitTest, ARequestMayAllowMoreThanTheFacilityDefault)
{
    const std::size_t size = FacilityLimit * 2;
    auto request = web.Get(server.Url("/sized?n=" + std::to_string(size)));
    request->MaxResponseBytes(size);
    Run(request);
    EXPECT_EQ(request->Result(), WebRequestResult::Success) << request->Error();
    EXPECT_EQ(request->DownloadedBytes(), size);
}

// A HEAD answer states the length but carries no body, so the 5000 announced must not be held
// against the limit of 100.
TEST_F(WebRequestLimitTest, AHeadAnswerAnnouncingMoreThanTheLimitIsFine)
{
    auto request = web.Create(server.Url("/sized?n=5000"), "HEAD");
    request->MaxResponseBytes(100);
    Run(request);
    EXPECT_EQ(request->Result(), WebRequestResult::Success) << request->Error();
    EXPECT_EQ(request->GetResponseHeader("Content-Length"), "5000");
}

TEST_F(WebRequestLimitTest, TheFacilityServesTheNextRequestsAfterOneWentOverTheLimit)
{
    RawServer endless(RawBehaviours::EndlessChunkedBody());
    auto over = web.Get(endless.Url("/"));
    over->MaxResponseBytes(1000);
    auto overOperation = over->SendWebRequest();
    auto good = web.Get(server.Url("/sized?n=10"));
    // Both requests are sent before the system is pumped, so the failing one shares the system
    // with the good one while it runs.
    auto goodOperation = good->SendWebRequest();

    ASSERT_TRUE(PumpUntil(web, [&] { return overOperation->IsDone() && goodOperation->IsDone(); }));
    EXPECT_TRUE(over->IsNetworkError());
    EXPECT_EQ(good->Result(), WebRequestResult::Success) << good->Error();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Run(web.Get(server.Url("/sized?n=20")))->DownloadedBytes(), 20u);
    }
}

TEST_F(WebRequestLimitTest, TheLimitIsFrozenOnceSent)
{
    auto request = Run(web.Get(server.Url("/sized?n=1")));
    EXPECT_THROW(request->MaxResponseBytes(10), std::logic_error);
}

/// Answers that are not HTTP, or never come: the request fails with the transport's reason and no body.
TEST(WebRequestRawAnswerTest, GarbageIsAConnectionErrorWithoutBody)
{
    RawServer server(RawBehaviours::Garbage());
    WebRequestSystem web;
    auto request = web.Get(server.Url("/"));
    auto operation = request->SendWebRequest();
    ASSERT_TRUE(PumpUntil(web, [&] { return operation->IsDone(); }));
    EXPECT_EQ(request->Result(), WebRequestResult::ConnectionError);
    EXPECT_FALSE(request->Error().empty());
    EXPECT_TRUE(request->DownloadHandler()->Data().empty());
}

TEST(WebRequestRawAnswerTest, AnAnswerTricklingSlowerThanTheTimeoutFails)
{
    // The answer is well formed and its length of 2 matches the body, so time is the only ground
    // left for failing.
    RawServer server(RawBehaviours::Trickle("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", std::chrono::milliseconds(200)));
    WebRequestSystem web;
    auto request = web.Get(server.Url("/"));
    request->Timeout(1);
    auto operation = request->SendWebRequest();
    ASSERT_TRUE(PumpUntil(web, [&] { return operation->IsDone(); }));
    EXPECT_EQ(request->Result(), WebRequestResult::ConnectionError);
    EXPECT_NE(request->Error().find("timed out"), std::string::npos) << request->Error();
}

} // namespace
