/*
 * Checks what a single web request sends and reports, by running it against loopback servers and
 * comparing both ends: the request's result, code, error and body, and what the server recorded.
 * WebRequestTest registers routes that echo, redirect, stall or break off, and its Run helper
 * sends a request and pumps the facility until the operation is done. WebRequestTlsTest starts a
 * TLS server per test and varies the certificate's host name and the trust file. Form encoding is
 * tested directly at the end, without a server.
 */
#include "engine/web/WebRequest.hpp"

#include "common/RawHttpServer.hpp"
#include "common/http/LoopbackServer.hpp"
#include "common/TempDir.hpp"
#include "common/http/WebPump.hpp"
#include "engine/web/WebRequestSystem.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <stdexcept>

namespace {

using Engine::Web::DownloadHandlerBuffer;
using Engine::Web::UploadHandlerRaw;
using Engine::Web::WebRequest;
using Engine::Web::WebRequestResult;
using Engine::Web::WebRequestSystem;
using Engine::Web::WebRequestSystemSettings;
using TestCommon::LoopbackServer;
using TestCommon::PumpUntil;

// Converts char by char, so a byte such as 0xFF stays 255 even where char is signed. The length
// comes from the view, which keeps embedded zero bytes.
std::vector<std::uint8_t> Bytes(std::string_view text)
{
    return {text.begin(), text.end()};
}

/// A handler that holds its answer until the test lets go, so the client sees a server that is slow.
class Gate {
public:
    void WaitOpen()
    {
        std::unique_lock lock(_mutex);
        // The predicate makes this return at once when the gate is already open and ignores
        // spurious wake-ups. After ten seconds the wait ends anyway, so a failed test can't block
        // a server thread for good.
        _changed.wait_for(lock, std::chrono::seconds(10), [this] { return _open; });
    }
    void Open()
    {
        {
            std::lock_guard lock(_mutex);
            _open = true;
        }
        // Notifies after the lock is released, so a woken thread doesn't run straight into a held
        // mutex. All waiters are woken because several handlers may be stalled at once.
        _changed.notify_all();
    }

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    // Guarded by _mutex. Nothing sets it back to false, so a handler that arrives after Open
    // doesn't wait.
    bool _open = false;
};

// Members are destroyed in reverse order: web ends its requests first, then the server goes, and
// the gate its /slow handler uses goes last.
class WebRequestTest : public ::testing::Test {
protected:
    // The low redirect limit lets /loop fail after a few hops, while the single hop of /redirect
    // still fits.
    WebRequestTest() : web(WebRequestSystemSettings{.MaxRedirects = 3})
    {
        auto& routes = server.Routes();
        routes.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            // The server keeps both values under the same name and sends two header lines, which
            // the client has to join.
            res.set_header("X-Multi", "a");
            res.set_header("X-Multi", "b");
            res.set_content("hello world", "text/plain");
        });
        routes.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.body, req.get_header_value("Content-Type").c_str());
        });
        routes.Put("/echo", [](const httplib::Request& req, httplib::Response& res) {
            // The prefix shows in the answer that the PUT route was reached and not the POST one
            // on the same path.
            res.set_content("put:" + req.body, "text/plain");
        });
        routes.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no such page", "text/plain");
        });
        routes.Get("/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
        routes.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
        routes.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            std::string body(5 * 1024 * 1024, '\0');
            for (std::size_t i = 0; i < body.size(); ++i) {
                // Gives a, h, o, v, c and so on, passing through all 26 letters before repeating,
                // since 7 and 26 share no factor. A lost or shifted block shows up unless its size
                // is a multiple of 26: 16384 bytes, for example, would shift the pattern by 4.
                body[i] = static_cast<char>('a' + (i * 7) % 26);
            }
            res.set_content(body, "application/octet-stream");
        });
        routes.Get("/cut", [](const httplib::Request&, httplib::Response& res) {
            // Announces 1000 bytes but delivers 100: the first call writes them at offset 0, and
            // the next one, at offset 100, returns false, which breaks off the response.
            res.set_content_provider(1000, "text/plain", [](size_t offset, size_t, httplib::DataSink& sink) {
                if (offset > 0) {
                    return false;
                }
                sink.write(std::string(100, 'x').data(), 100);
                return true;
            });
        });
        routes.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            gate.WaitOpen();
            res.set_content("late", "text/plain");
        });
        server.Start();
    }

    // Opens the gate before the members are destroyed, so a handler still stalled in /slow doesn't
    // hold up the end of the test for its full ten seconds.
    ~WebRequestTest() override { gate.Open(); }

    // Returns void because ASSERT_TRUE needs a plain return. A failure there leaves Run but not
    // the calling test, which goes on to its own checks.
    void Run(const std::shared_ptr<WebRequest>& request)
    {
        auto operation = request->SendWebRequest();
        ASSERT_TRUE(PumpUntil(web, [&] { return operation->IsDone(); })) << request->Url();
    }

    Gate gate;
    LoopbackServer server;
    WebRequestSystem web;
};

TEST_F(WebRequestTest, GetDeliversBodyStatusAndHeaders)
{
    auto request = web.Get(server.Url("/hello"));
    Run(request);

    EXPECT_EQ(request->Result(), WebRequestResult::Success);
    EXPECT_EQ(request->ResponseCode(), 200);
    EXPECT_EQ(request->Error(), "");
    ASSERT_NE(request->DownloadHandler(), nullptr);
    EXPECT_TRUE(request->DownloadHandler()->IsDone());
    EXPECT_EQ(request->DownloadHandler()->Text(), "hello world");
    EXPECT_EQ(request->DownloadedBytes(), 11u);
    // Header lookup ignores case: the server sends Content-Type.
    EXPECT_EQ(request->GetResponseHeader("content-type"), "text/plain");
    // Repeated headers come back as one string, joined by a comma and a space in the order they
    // were received.
    EXPECT_EQ(request->GetResponseHeader("X-Multi"), "a, b");
}

TEST_F(WebRequestTest, RequestHeadersReachTheServerAndReplaceBySameName)
{
    auto request = web.Get(server.Url("/hello"));
    request->SetRequestHeader("X-Token", "first");
    // Differs from the first name in case alone, so it must replace that entry. The server's
    // header map ignores case too, so sending both would give a count of 2.
    request->SetRequestHeader("x-token", "second");
    Run(request);

    const auto seen = server.LastRequest();
    EXPECT_EQ(seen.Headers.count("X-Token"), 1u);
    EXPECT_EQ(seen.Headers.find("X-Token")->second, "second");
}

// One upload and what both sides should see. The name becomes part of the test's name, so it must
// be unique and made of letters, digits or underscores.
struct UploadCase {
    const char* name;
    const char* method;
    std::string body;
    std::string contentType;
    std::string expectedContentType;
    std::string expectedAnswer;
};

class WebRequestUploadTest : public WebRequestTest, public ::testing::WithParamInterface<UploadCase> {};

TEST_P(WebRequestUploadTest, RawBodyIsSentWithItsContentType)
{
    const auto& param = GetParam();
    auto request = web.Create(server.Url("/echo"), param.method);
    // The request takes ownership of the handler, and with it the body bytes.
    request->UploadHandler(std::make_unique<UploadHandlerRaw>(Bytes(param.body), param.contentType));
    request->DownloadHandler(std::make_unique<DownloadHandlerBuffer>());
    Run(request);

    EXPECT_EQ(request->ResponseCode(), 200);
    const auto seen = server.LastRequest();
    EXPECT_EQ(seen.Method, param.method);
    EXPECT_EQ(seen.Body, param.body);
    EXPECT_EQ(seen.Headers.find("Content-Type")->second, param.expectedContentType);
    // libcurl can add an Expect header to larger uploads by itself and then wait for the server's
    // go-ahead before sending the body. The facility has to suppress it.
    EXPECT_EQ(seen.Headers.count("Expect"), 0u);
    EXPECT_EQ(request->DownloadHandler()->Text(), param.expectedAnswer);
}

// The Binary case passes an explicit length of 4, because its text starts with a zero byte and
// would otherwise become an empty string. It is also the case without a content type, which must
// turn into application/octet-stream. Empty checks that a POST without a body still carries its
// type.
INSTANTIATE_TEST_SUITE_P(
    Bodies, WebRequestUploadTest,
    ::testing::Values(UploadCase{"Text", "POST", "{\"a\":1}", "application/json; charset=utf-8",
                                 "application/json; charset=utf-8", "{\"a\":1}"},
                      UploadCase{"Binary", "POST", std::string("\x00\x01\xFF\x7F", 4), "",
                                 "application/octet-stream", std::string("\x00\x01\xFF\x7F", 4)},
                      UploadCase{"Empty", "POST", "", "text/plain", "text/plain", ""},
                      UploadCase{"Put", "PUT", "data", "text/plain", "text/plain", "put:data"},
                      UploadCase{"Large", "POST", std::string(300000, 'z'), "text/plain", "text/plain",
                                 std::string(300000, 'z')}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(WebRequestTest, FormPostSendsEncodedFields)
{
    auto request = web.Post(server.Url("/echo"), {{"name", "a b"}, {"sym", "x&y=z"}, {"utf", "\xC3\xA9"}});
    Run(request);

    const auto seen = server.LastRequest();
    // Fields keep their order. A space becomes a plus, the ampersand and equals sign inside a
    // value become %26 and %3D, and the two UTF-8 bytes of the last value are escaped one by one.
    EXPECT_EQ(seen.Body, "name=a+b&sym=x%26y%3Dz&utf=%C3%A9");
    EXPECT_EQ(seen.Headers.find("Content-Type")->second, "application/x-www-form-urlencoded");
    // The server's own parser gets the original value back. Left unescaped, x&y=z would have split
    // into sym=x and a second field y=z.
    EXPECT_EQ(seen.Params.find("sym")->second, "x&y=z");
    EXPECT_EQ(seen.Params.find("name")->second, "a b");
}

TEST_F(WebRequestTest, HeadAnswersWithoutBody)
{
    auto request = web.Create(server.Url("/hello"), "HEAD");
    request->DownloadHandler(std::make_unique<DownloadHandlerBuffer>());
    Run(request);

    EXPECT_EQ(request->ResponseCode(), 200);
    EXPECT_EQ(server.LastRequest().Method, "HEAD");
    // The route would give a GET 11 bytes. For HEAD the client must finish on the headers and not
    // wait for a body.
    EXPECT_TRUE(request->DownloadHandler()->Data().empty());
    EXPECT_EQ(request->DownloadedBytes(), 0u);
}

TEST_F(WebRequestTest, ErrorStatusIsAnHttpErrorWithItsBody)
{
    auto request = web.Get(server.Url("/missing"));
    Run(request);

    // An answer with an error status is still a complete answer: the handler is done and the body
    // can be read, unlike after a connection error.
    EXPECT_EQ(request->Result(), WebRequestResult::ProtocolError);
    EXPECT_TRUE(request->IsHttpError());
    EXPECT_FALSE(request->IsNetworkError());
    EXPECT_EQ(request->ResponseCode(), 404);
    EXPECT_EQ(request->Error(), "HTTP/1.1 404 Not Found");
    EXPECT_TRUE(request->DownloadHandler()->IsDone());
    EXPECT_EQ(request->DownloadHandler()->Text(), "no such page");
}

TEST_F(WebRequestTest, RefusedConnectionHasCodeZero)
{
    TestCommon::RefusingPort refusing;
    auto request = web.Get(refusing.Url("/hello"));
    Run(request);

    EXPECT_EQ(request->Result(), WebRequestResult::ConnectionError);
    EXPECT_TRUE(request->IsNetworkError());
    // Zero means that no status line was ever received.
    EXPECT_EQ(request->ResponseCode(), 0);
    EXPECT_FALSE(request->Error().empty());
    EXPECT_FALSE(request->DownloadHandler()->IsDone());
}

TEST_F(WebRequestTest, ServerSlowerThanTheTimeoutFailsTheRequest)
{
    auto request = web.Get(server.Url("/slow"));
    // Runs out long before the gate's ten seconds do, so the failure comes from the client's limit
    // and not from a late answer.
    request->Timeout(1);
    Run(request);

    EXPECT_EQ(request->Result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(request->ResponseCode(), 0);
    EXPECT_NE(request->Error().find("timed out"), std::string::npos) << request->Error();
    EXPECT_FALSE(request->DownloadHandler()->IsDone());
}

TEST_F(WebRequestTest, RequestWithoutItsOwnTimeoutIsStillBounded)
{
    // The request sets no timeout, so the facility's defaults must apply. Connecting to the
    // loopback server succeeds quickly, so it is the total limit that has to stop the wait for
    // /slow.
    WebRequestSystem bounded(WebRequestSystemSettings{.DefaultConnectTimeoutSeconds = 1, .DefaultTotalTimeoutSeconds = 1});
    auto request = bounded.Get(server.Url("/slow"));
    auto operation = request->SendWebRequest();
    ASSERT_TRUE(PumpUntil(bounded, [&] { return operation->IsDone(); }));
    EXPECT_EQ(request->Result(), WebRequestResult::ConnectionError);
    EXPECT_NE(request->Error().find("timed out"), std::string::npos) << request->Error();
}

TEST_F(WebRequestTest, BodyCutOffMidwayIsNeverReportedComplete)
{
    auto request = web.Get(server.Url("/cut"));
    Run(request);

    EXPECT_EQ(request->Result(), WebRequestResult::ConnectionError);
    // The headers arrived before the break, so the code stays 200. Callers must therefore go by
    // Result, not by the code alone, to know that the body is whole.
    EXPECT_EQ(request->ResponseCode(), 200);
    EXPECT_FALSE(request->DownloadHandler()->IsDone());
    EXPECT_LT(request->DownloadHandler()->Data().size(), 1000u);
}

TEST_F(WebRequestTest, LargeBodyArrivesIntact)
{
    auto request = web.Get(server.Url("/big"));
    Run(request);

    const auto& data = request->DownloadHandler()->Data();
    ASSERT_EQ(data.size(), 5u * 1024 * 1024);
    bool intact = true;
    // Recomputes the formula used by /big and stops at the first wrong byte, so a damaged body
    // gives one failure instead of millions.
    for (std::size_t i = 0; i < data.size() && intact; ++i) {
        intact = data[i] == static_cast<std::uint8_t>('a' + (i * 7) % 26);
    }
    EXPECT_TRUE(intact);
}

TEST_F(WebRequestTest, RedirectsAreFollowedUpToTheLimit)
{
    auto followed = web.Get(server.Url("/redirect"));
    Run(followed);
    EXPECT_EQ(followed->ResponseCode(), 200);
    EXPECT_EQ(followed->DownloadHandler()->Text(), "hello world");
    // Location belongs to the redirect answer. Only the headers of the final answer may remain.
    EXPECT_FALSE(followed->GetResponseHeader("Location").has_value());

    // This route redirects to itself, so nothing but the limit of 3 ends it.
    auto looping = web.Get(server.Url("/loop"));
    Run(looping);
    EXPECT_EQ(looping->Result(), WebRequestResult::ConnectionError);
    EXPECT_NE(looping->Error().find("redirect"), std::string::npos) << looping->Error();
}

TEST_F(WebRequestTest, SequentialRequestsReuseOneConnection)
{
    for (int i = 0; i < 4; ++i) {
        Run(web.Get(server.Url("/hello")));
    }
    const auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 4u);
    for (const auto& request : seen) {
        // Each new connection would normally come from a fresh client port, so an unchanged port
        // shows that one connection was kept open and reused.
        EXPECT_EQ(request.RemotePort, seen.front().RemotePort);
    }
}

TEST_F(WebRequestTest, ReusedTransfersCarryNothingOver)
{
    // The order matters: each request leaves behind a setting that would spoil a later one. HEAD
    // expects no body and adds X-Once, the POST brings a body and a content type, and the final
    // GET must show none of these.
    auto head = web.Create(server.Url("/hello"), "HEAD");
    head->SetRequestHeader("X-Once", "1");
    Run(head);
    auto post = web.Create(server.Url("/echo"), "POST");
    post->UploadHandler(std::make_unique<UploadHandlerRaw>(Bytes("payload"), "text/plain"));
    post->DownloadHandler(std::make_unique<DownloadHandlerBuffer>());
    Run(post);
    auto get = web.Get(server.Url("/hello"));
    Run(get);

    EXPECT_EQ(post->DownloadHandler()->Text(), "payload");
    EXPECT_EQ(get->DownloadHandler()->Text(), "hello world");
    const auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].Method, "GET");
    EXPECT_EQ(seen[2].Body, "");
    EXPECT_EQ(seen[2].Headers.count("X-Once"), 0u);
    EXPECT_EQ(seen[2].Headers.count("Content-Type"), 0u);
}

// libcurl 7.88 keeps a pointer to the last header of an easy handle's previous transfer; an answer whose
// first header line is a continuation line appends to it after it was freed. Every transfer must start on
// a handle of its own.
TEST_F(WebRequestTest, AnAnswerStartingWithAContinuationLineFailsCleanlyAfterEarlierTransfers)
{
    // Gives the facility a finished transfer with headers before the malformed answer arrives.
    Run(web.Get(server.Url("/hello")));
    Fuzz::RawHttpServer raw;
    // The line after the status line starts with a space, which marks it as the continuation of a
    // header that doesn't exist. The answer is written out raw to get exactly these bytes onto the
    // wire.
    raw.Answer("HTTP/1.1 500 Internal Server Error\r\n folded: first\r\nContent-Length: 2\r\n\r\nok");
    // The second round repeats the malformed answer right after a failed transfer, and the request
    // below shows that the facility still works afterwards.
    for (int i = 0; i < 2; ++i) {
        auto folded = web.Get(raw.Url("/folded"));
        Run(folded);
        EXPECT_EQ(folded->Result(), WebRequestResult::ConnectionError) << folded->Error();
    }
    auto after = web.Get(server.Url("/hello"));
    Run(after);
    EXPECT_EQ(after->DownloadHandler()->Text(), "hello world");
}

TEST_F(WebRequestTest, OnlyWebSchemesAreFetched)
{
    auto request = web.Get("file:///etc/hostname");
    Run(request);
    EXPECT_EQ(request->Result(), WebRequestResult::ConnectionError);
    // An empty buffer shows that the local file was not read, beyond the request being reported as
    // failed.
    EXPECT_TRUE(request->DownloadHandler()->Data().empty());
}

TEST_F(WebRequestTest, ConfigurationIsFrozenOnceSent)
{
    auto request = web.Get(server.Url("/hello"));
    Run(request);
    // The values below are well formed on purpose. std::invalid_argument derives from
    // std::logic_error, so a bad value would satisfy these checks without proving that the request
    // is frozen.
    EXPECT_THROW(request->SendWebRequest(), std::logic_error);
    EXPECT_THROW(request->Url("http://127.0.0.1/"), std::logic_error);
    EXPECT_THROW(request->SetRequestHeader("A", "b"), std::logic_error);
    EXPECT_THROW(request->Timeout(3), std::logic_error);
}

TEST_F(WebRequestTest, UnsafeHeadersAndMethodsAreRefused)
{
    auto request = web.Create(server.Url("/hello"));
    // The line break would end this header and start a second one of the caller's making.
    EXPECT_THROW(request->SetRequestHeader("X-A", "1\r\nInjected: yes"), std::invalid_argument);
    EXPECT_THROW(request->SetRequestHeader("Bad Name", "1"), std::invalid_argument);
    EXPECT_THROW(request->SetRequestHeader("", "1"), std::invalid_argument);
    // Refused in any case of letters, since a length set by hand could contradict the body really
    // sent.
    EXPECT_THROW(request->SetRequestHeader("content-length", "5"), std::invalid_argument);
    EXPECT_THROW(request->Method("GET /x HTTP/1.1\r\n"), std::invalid_argument);
    EXPECT_THROW(request->Url("http://127.0.0.1/\r\nX: y"), std::invalid_argument);
    // A refused header must leave no trace in the request.
    EXPECT_TRUE(request->RequestHeaders().empty());
}

// Has no shared server or facility: each test picks the certificate's host name and the trust
// settings, and checks which side of the handshake rule it falls on.
class WebRequestTlsTest : public ::testing::Test {
protected:
    static std::unique_ptr<LoopbackServer> StartTls(const std::string& hostName)
    {
        auto server = std::make_unique<LoopbackServer>(TestCommon::LoopbackServerSettings{.Tls = true, .TlsHostName = hostName});
        server->Routes().Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("secure hello", "text/plain");
        });
        server->Start();
        return server;
    }

    /// A facility that trusts exactly the server's own certificate.
    std::unique_ptr<WebRequestSystem> Trusting(const LoopbackServer& server)
    {
        const auto path = folder / "trusted.pem";
        // The temporary stream is closed at the end of this statement, so the certificate is fully
        // on disk before the facility that reads it is created.
        std::ofstream(path) << server.CertificatePem();
        return std::make_unique<WebRequestSystem>(WebRequestSystemSettings{.CaCertificatesPath = path.string()});
    }

    static std::shared_ptr<WebRequest> Fetch(WebRequestSystem& web, const std::string& url)
    {
        auto request = web.Get(url);
        auto operation = request->SendWebRequest();
        // Not an ASSERT, because that can't be used in a function that returns a value. The caller
        // gets the request even after a timeout.
        EXPECT_TRUE(PumpUntil(web, [&] { return operation->IsDone(); }));
        return request;
    }

    TestCommon::TempDir folder;
};

TEST_F(WebRequestTlsTest, TrustedCertificateForTheHostIsAccepted)
{
    auto server = StartTls("127.0.0.1");
    auto web = Trusting(*server);
    auto request = Fetch(*web, server->Url("/hello"));
    EXPECT_EQ(request->Result(), WebRequestResult::Success) << request->Error();
    EXPECT_EQ(request->DownloadHandler()->Text(), "secure hello");
}

TEST_F(WebRequestTlsTest, UntrustedCertificateIsRefused)
{
    auto server = StartTls("127.0.0.1");
    // Default settings know nothing of the test server's certificate.
    WebRequestSystem web;
    auto request = Fetch(web, server->Url("/hello"));
    EXPECT_EQ(request->Result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(request->ResponseCode(), 0);
    EXPECT_NE(request->Error().find("certificate"), std::string::npos) << request->Error();
    // The handshake fails before any HTTP is sent, so the server never sees the request.
    EXPECT_EQ(server->RequestCount(), 0u);
}

TEST_F(WebRequestTlsTest, CertificateForAnotherHostIsRefused)
{
    // The certificate itself is trusted here, so the mismatch between its name and the host in the
    // URL is the sole reason left to refuse it.
    auto server = StartTls("other.example");
    auto web = Trusting(*server);
    auto request = Fetch(*web, server->Url("/hello"));
    EXPECT_EQ(request->Result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(server->RequestCount(), 0u);
    EXPECT_NE(request->Error().find("host name"), std::string::npos) << request->Error();
}

TEST_F(WebRequestTlsTest, AMissingTrustFileIsNamedInTheError)
{
    auto server = StartTls("127.0.0.1");
    // The folder exists but this file is never written, so loading it must fail, and the error has
    // to name the path.
    const auto missing = folder / "no-such.pem";
    WebRequestSystem web(WebRequestSystemSettings{.CaCertificatesPath = missing.string()});
    auto request = Fetch(web, server->Url("/hello"));
    EXPECT_EQ(request->Result(), WebRequestResult::ConnectionError);
    EXPECT_NE(request->Error().find(missing.string()), std::string::npos) << request->Error();
    EXPECT_EQ(server->RequestCount(), 0u);
}

TEST_F(WebRequestTlsTest, RequestsSentAtOnceAfterStartUpAreServedWithTheTrustedCertificates)
{
    auto server = StartTls("127.0.0.1");
    const auto path = folder / "trusted.pem";
    std::ofstream(path) << server->CertificatePem();
    // Sent before the facility can have read its certificates, so they wait for them.
    WebRequestSystem web(WebRequestSystemSettings{.CaCertificatesPath = path.string()});
    auto first = web.Get(server->Url("/hello"));
    auto aborted = web.Get(server->Url("/hello"));
    auto firstOperation = first->SendWebRequest();
    auto abortedOperation = aborted->SendWebRequest();
    // Requests waiting for the certificates count as in flight like those already being
    // transferred.
    EXPECT_EQ(web.InFlightCount(), 2u);
    // Aborted while it may still be waiting, so it must be dropped from the queue and never sent.
    // That is why the server counts one request at the end.
    aborted->Abort();
    EXPECT_EQ(web.InFlightCount(), 1u);

    ASSERT_TRUE(PumpUntil(web, [&] { return firstOperation->IsDone() && abortedOperation->IsDone(); }));
    EXPECT_EQ(first->Result(), WebRequestResult::Success) << first->Error();
    EXPECT_EQ(aborted->Error(), "Request aborted");
    EXPECT_EQ(server->RequestCount(), 1u);
}

TEST(EncodeFormFieldsTest, EscapesEverythingButUnreservedCharacters)
{
    EXPECT_EQ(Engine::Web::EncodeFormFields({}), "");
    // An empty value keeps its equals sign, and no fields at all give an empty string.
    EXPECT_EQ(Engine::Web::EncodeFormFields({{"a", "1"}, {"b", ""}}), "a=1&b=");
    // The characters - . _ ~ pass unchanged. A literal plus has to become %2B, as a bare one would
    // be read back as a space, and a literal percent sign becomes %25 so that it isn't taken for
    // the start of an escape.
    EXPECT_EQ(Engine::Web::EncodeFormFields({{"k y", "-._~+/?%"}}), "k+y=-._~%2B%2F%3F%25");
}

} // namespace
