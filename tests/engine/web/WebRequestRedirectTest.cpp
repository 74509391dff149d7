/*
 * Checks which redirects a web request follows and which headers go with it. Loopback servers
 * answer one route with a redirect built from the query and another with an echo, so the final
 * text tells which server, method and body the last request had. For a refused redirect the
 * servers' request counts show that nothing was sent on. Further tests cover credentials, the step
 * from https to http, and the policy function called directly without a server.
 */
#include "engine/web/RedirectPolicy.hpp"
#include "engine/web/WebRequest.hpp"

#include "common/TempDir.hpp"
#include "common/http/LoopbackServer.hpp"
#include "common/http/WebPump.hpp"
#include "engine/web/WebRequestSystem.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using Engine::Web::DownloadHandlerBuffer;
using Engine::Web::UploadHandlerRaw;
using Engine::Web::WebRequest;
using Engine::Web::WebRequestResult;
using Engine::Web::WebRequestSystem;
using Engine::Web::WebRequestSystemSettings;
using TestCommon::LoopbackServer;
using TestCommon::PumpUntil;

/// "/go?status=N&to=URL" answers N with Location URL; "/landing" echoes the method and body it got.
void AddRoutes(LoopbackServer& server, const std::string& name)
{
    auto redirect = [](const httplib::Request& req, httplib::Response& res) {
        res.status = std::stoi(req.get_param_value("status"));
        res.set_header("Location", req.get_param_value("to"));
        res.set_content("moved", "text/plain");
    };
    // The name is copied because the handler outlives this call. A GET has no body, so its text
    // ends with a space, as in the expected "home GET ".
    auto land = [name](const httplib::Request& req, httplib::Response& res) {
        res.set_content(name + " " + req.method + " " + req.body, "text/plain");
    };
    auto& routes = server.Routes();
    routes.Get("/go", redirect);
    routes.Post("/go", redirect);
    routes.Put("/go", redirect);
    routes.Get("/landing", land);
    routes.Post("/landing", land);
    routes.Put("/landing", land);
}

// The target travels inside another URL's query, so its own separators have to be encoded; the
// server gets it back decoded through get_param_value.
std::string Escaped(const std::string& url)
{
    return httplib::detail::encode_query_param(url);
}

enum class Target { Home, OtherPort, OtherHost, Relative, Ftp, File };

struct RedirectCase {
    const char* name;
    const char* method;
    int status;
    Target target;
    /// Empty: the redirect is refused; else what the final answer says.
    std::string landedWith;
};

void PrintTo(const RedirectCase& redirect, std::ostream* out)
{
    *out << redirect.name;
}

class WebRequestRedirectTest : public ::testing::TestWithParam<RedirectCase> {
protected:
    WebRequestRedirectTest()
    {
        AddRoutes(home, "home");
        AddRoutes(other, "other");
        home.Start();
        other.Start();
    }

    std::string TargetUrl(Target target) const
    {
        switch (target) {
        case Target::Home:
            return home.Url("/landing");
        case Target::OtherPort:
            return other.Url("/landing");
        case Target::OtherHost:
            // Reaches the home server under another host name: the server is the same but the
            // origin is not, so a followed GET answers with home.
            return "http://localhost:" + std::to_string(home.Port()) + "/landing";
        case Target::Relative:
            // Has no scheme or host and must be resolved against the URL that was requested.
            return "/landing";
        case Target::Ftp:
            return "ftp://127.0.0.1:" + std::to_string(home.Port()) + "/landing";
        case Target::File:
            return "file:///etc/hostname";
        }
        return {};
    }

    LoopbackServer home;
    LoopbackServer other;
    WebRequestSystem web;
};

TEST_P(WebRequestRedirectTest, FollowsOnlyWhereNothingLeaksOrChanges)
{
    const auto& param = GetParam();
    const std::string target = TargetUrl(param.target);
    auto request = web.Create(home.Url("/go?status=" + std::to_string(param.status) + "&to=" + Escaped(target)),
                              param.method);
    request->DownloadHandler(std::make_unique<DownloadHandlerBuffer>());
    const bool withBody = std::string(param.method) != "GET";
    if (withBody) {
        const std::string body = "uid=device-42";
        request->UploadHandler(std::make_unique<UploadHandlerRaw>(std::vector<std::uint8_t>(body.begin(), body.end()),
                                                                  "text/plain"));
    }
    auto operation = request->SendWebRequest();
    ASSERT_TRUE(PumpUntil(web, [&] { return operation->IsDone(); }));

    if (!param.landedWith.empty()) {
        EXPECT_EQ(request->Result(), WebRequestResult::Success) << request->Error();
        EXPECT_EQ(request->DownloadHandler()->Text(), param.landedWith);
        EXPECT_NE(request->EffectiveUrl().find("/landing"), std::string::npos) << request->EffectiveUrl();
        return;
    }
    EXPECT_EQ(request->Result(), WebRequestResult::ConnectionError);
    // The code stays that of the redirect, as no later answer was received.
    EXPECT_EQ(request->ResponseCode(), param.status);
    EXPECT_NE(request->Error().find("Redirect (" + std::to_string(param.status) + ")"), std::string::npos)
        << request->Error();
    EXPECT_NE(request->Error().find(target), std::string::npos) << request->Error();
    EXPECT_FALSE(request->DownloadHandler()->IsDone());
    // Home and OtherHost targets would raise the home count to 2 if followed, and OtherPort would
    // raise the other count to 1, so the two counts expose such a follow-up.
    EXPECT_EQ(home.RequestCount(), 1u) << "only the redirecting request reached the home server";
    EXPECT_EQ(other.RequestCount(), 0u);
}

// 307 and 308 keep method and body, so with a body they are followed within one origin and refused
// across origins. 301, 302 and 303 are refused for a POST even at home, since clients commonly
// turn them into a GET without the body. A plain GET may cross to another port or host, but not to
// ftp or file.
INSTANTIATE_TEST_SUITE_P(
    Answers, WebRequestRedirectTest,
    ::testing::Values(
        RedirectCase{"Post307Home", "POST", 307, Target::Home, "home POST uid=device-42"},
        RedirectCase{"Post308Relative", "POST", 308, Target::Relative, "home POST uid=device-42"},
        RedirectCase{"Put307Home", "PUT", 307, Target::Home, "home PUT uid=device-42"},
        RedirectCase{"Post307OtherPort", "POST", 307, Target::OtherPort, ""},
        RedirectCase{"Post307OtherHost", "POST", 307, Target::OtherHost, ""},
        RedirectCase{"Post308OtherPort", "POST", 308, Target::OtherPort, ""},
        RedirectCase{"Post302Home", "POST", 302, Target::Home, ""},
        RedirectCase{"Post303Home", "POST", 303, Target::Home, ""},
        RedirectCase{"Post301Home", "POST", 301, Target::Home, ""},
        RedirectCase{"Post302OtherHost", "POST", 302, Target::OtherHost, ""},
        RedirectCase{"Get302OtherPort", "GET", 302, Target::OtherPort, "other GET "},
        RedirectCase{"Get307OtherHost", "GET", 307, Target::OtherHost, "home GET "},
        RedirectCase{"Get303Relative", "GET", 303, Target::Relative, "home GET "},
        RedirectCase{"Get302Ftp", "GET", 302, Target::Ftp, ""},
        RedirectCase{"Get301File", "GET", 301, Target::File, ""}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

class WebRequestRedirectCredentialsTest : public ::testing::Test {
protected:
    WebRequestRedirectCredentialsTest()
    {
        AddRoutes(home, "home");
        AddRoutes(other, "other");
        home.Start();
        other.Start();
    }

    // Sends a GET that home redirects to the landing server, and returns the headers of the last
    // request seen there. When landing is home itself, it has had two requests by then, and the
    // last is the redirected one.
    httplib::Headers HeadersAt(const LoopbackServer& landing)
    {
        auto request = web.Get(home.Url("/go?status=302&to=" + Escaped(landing.Url("/landing"))));
        request->SetRequestHeader("Cookie", "session=secret");
        request->SetRequestHeader("Authorization", "Bearer secret");
        request->SetRequestHeader("X-Plain", "kept");
        auto operation = request->SendWebRequest();
        EXPECT_TRUE(PumpUntil(web, [&] { return operation->IsDone(); }));
        EXPECT_EQ(request->Result(), WebRequestResult::Success) << request->Error();
        return landing.LastRequest().Headers;
    }

    LoopbackServer home;
    LoopbackServer other;
    WebRequestSystem web;
};

TEST_F(WebRequestRedirectCredentialsTest, StayWithTheirOrigin)
{
    const auto same = HeadersAt(home);
    // A count of 1 also rules out that the header was added twice when the request was sent on.
    EXPECT_EQ(same.count("Cookie"), 1u);
    EXPECT_EQ(same.count("Authorization"), 1u);

    const auto elsewhere = HeadersAt(other);
    EXPECT_EQ(elsewhere.count("Cookie"), 0u);
    EXPECT_EQ(elsewhere.count("Authorization"), 0u);
    // An ordinary header still crosses, so the credentials are dropped by name and not along with
    // every other header.
    EXPECT_EQ(elsewhere.count("X-Plain"), 1u);
}

TEST(WebRequestRedirectTlsTest, NothingLeavesHttpsForPlainHttp)
{
    LoopbackServer secure(TestCommon::LoopbackServerSettings{.Tls = true});
    LoopbackServer plain;
    AddRoutes(secure, "secure");
    AddRoutes(plain, "plain");
    secure.Start();
    plain.Start();
    TestCommon::TempDir folder;
    const auto trusted = folder / "trusted.pem";
    // The server's own certificate serves as the trusted one; without it the https request would
    // fail before a redirect was seen. The stream closes at the end of the statement, so the file
    // is complete before the system gets its path.
    std::ofstream(trusted) << secure.CertificatePem();
    WebRequestSystem web(WebRequestSystemSettings{.CaCertificatesPath = trusted.string()});

    // A plain GET may cross origins, so the step down from https is the ground for refusal here.
    auto request = web.Get(secure.Url("/go?status=302&to=" + Escaped(plain.Url("/landing"))));
    auto operation = request->SendWebRequest();
    ASSERT_TRUE(PumpUntil(web, [&] { return operation->IsDone(); }));

    EXPECT_EQ(request->Result(), WebRequestResult::ConnectionError);
    EXPECT_NE(request->Error().find("https"), std::string::npos) << request->Error();
    // One request on the secure server shows that the TLS connection worked and the failure came
    // at the redirect.
    EXPECT_EQ(secure.RequestCount(), 1u);
    EXPECT_EQ(plain.RequestCount(), 0u);
}

// A POST with 307 is followed only within one origin, so follow and sameOrigin must agree in every
// row. Host case is ignored and a missing port counts as the scheme's default, 80 or 443; another
// port, scheme or subdomain makes a different origin.
TEST(RedirectPolicyTest, OriginsCompareByNormalisedSchemeHostAndPort)
{
    struct Case {
        const char* from;
        const char* to;
        bool sameOrigin;
    };
    const Case cases[] = {
        {"http://Example.COM/a", "http://example.com:80/b", true},
        {"https://example.com/a", "https://example.com:443/b?x", true},
        {"http://example.com/a", "http://example.com:8080/a", false},
        {"http://example.com/a", "https://example.com/a", false},
        {"http://example.com/a", "http://www.example.com/a", false},
    };
    for (const Case& c : cases) {
        const auto decision = Engine::Web::DecideRedirect("POST", true, 307, c.from, c.to);
        EXPECT_EQ(decision.follow, c.sameOrigin) << c.from << " -> " << c.to << ": " << decision.refusal;
        EXPECT_EQ(decision.sameOrigin, c.sameOrigin) << c.from << " -> " << c.to;
    }
}

} // namespace
