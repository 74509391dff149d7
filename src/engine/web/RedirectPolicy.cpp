/*
 * Decides whether a redirect may be followed and with which method. DecideRedirect reduces both
 * URLs to an Origin with libcurl's URL parser, then runs its checks in turn; the first that fails
 * returns a refusal with its reason. It keeps no state, so the caller has to count hops and carry
 * out the decision.
 */
#include "engine/web/RedirectPolicy.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace Engine::Web {

namespace {

// Equality compares the three strings as they stand, so OriginOf must normalise them first.
struct Origin {
    std::string scheme;
    std::string host;
    std::string port;

    bool operator==(const Origin&) const = default;
};

// Changes ASCII letters only, so the result doesn't depend on the locale.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

// Copies the part into a string and releases libcurl's own allocation; a part the URL lacks gives
// nullopt.
std::optional<std::string> Part(CURLU* url, CURLUPart part, unsigned flags = 0)
{
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr) {
        return std::nullopt;
    }
    std::string value(text);
    curl_free(text);
    return value;
}

/// Scheme, host and port (the scheme's default when none is written), compared case-insensitively.
std::optional<Origin> OriginOf(std::string_view urlText)
{
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
    // Schemes unknown to libcurl are let through here, so that DecideRedirect can refuse them by
    // scheme and not as invalid URLs.
    if (!url || curl_url_set(url.get(), CURLUPART_URL, std::string(urlText).c_str(), CURLU_NON_SUPPORT_SCHEME) !=
                    CURLUE_OK) {
        return std::nullopt;
    }
    auto scheme = Part(url.get(), CURLUPART_SCHEME);
    auto host = Part(url.get(), CURLUPART_HOST);
    auto port = Part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || !host) {
        return std::nullopt;
    }
    return Origin{Lower(*scheme), Lower(*host), port.value_or(std::string())};
}

RedirectDecision Refuse(long status, std::string_view from, std::string_view to, std::string_view why)
{
    // The follow flag keeps its default of false.
    RedirectDecision decision;
    decision.refusal = "Redirect (" + std::to_string(status) + ") from " + std::string(from) + " to " +
                       std::string(to) + " refused: " + std::string(why);
    return decision;
}

} // namespace

bool IsRedirectStatus(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

RedirectDecision DecideRedirect(std::string_view method, bool carriesBody, long status, std::string_view from,
                                std::string_view to)
{
    const auto source = OriginOf(from);
    const auto target = OriginOf(to);
    if (!source || !target) {
        return Refuse(status, from, to, "the target is not a valid URL");
    }
    if (target->scheme != "http" && target->scheme != "https") {
        return Refuse(status, from, to, "only http and https are followed");
    }
    // The opposite step, http to https, passes, but counts as another origin because the scheme
    // differs.
    if (source->scheme == "https" && target->scheme == "http") {
        return Refuse(status, from, to, "it leaves https for plain http");
    }
    const bool sameOrigin = *source == *target;
    if (carriesBody && status != 307 && status != 308) {
        return Refuse(status, from, to,
                      "a " + std::string(method) + " with a body would be repeated as a GET without it");
    }
    if (carriesBody && !sameOrigin) {
        return Refuse(status, from, to, "a " + std::string(method) + " with a body is only repeated to its own origin");
    }
    RedirectDecision decision;
    decision.follow = true;
    decision.sameOrigin = sameOrigin;
    // A request with a body gets here only with 307 or 308, so its method stays. Without a body, a
    // DELETE answered by 303 becomes GET, while after 301 or 302 it remains DELETE.
    decision.method = (status == 303 && method != "HEAD") ? "GET" : std::string(method);
    return decision;
}

} // namespace Engine::Web
