#pragma once

#include <string>
#include <string_view>

namespace Engine::Web {

/// What to do with one redirect answer.
struct RedirectDecision {
    bool follow = false;
    /// The method of the next request when followed (a 303 turns a request without body into a GET).
    std::string method;
    /// The target has the scheme, host and port of the current URL; credentials travel only then.
    bool sameOrigin = false;
    /// Why the redirect is not followed, naming both URLs; empty when it is.
    std::string refusal;
};

/// 301, 302, 303, 307 and 308: the answers that ask for the request to be made again elsewhere.
bool IsRedirectStatus(long status);

/// Decides a redirect from `from` to `to` (absolute URLs). Nothing is followed to a scheme other than http
/// or https, nor from https to http. A request with a body goes only to its own origin and only on 307 or
/// 308, which repeat it unchanged: a 301, 302 or 303 would turn it into a GET and drop the body, and another
/// origin would receive a body that was meant for this one.
RedirectDecision DecideRedirect(std::string_view method, bool carriesBody, long status, std::string_view from,
                                std::string_view to);

} // namespace Engine::Web
