#pragma once

#include "engine/web/WebRequestSystem.hpp"

#include <chrono>
#include <functional>

namespace Fuzz {

/// Polls the facility, waiting inside curl for socket activity between polls, until done() holds or about
/// four seconds have passed (longer than the request timeout the targets set). Returns done().
inline bool PumpUntil(Engine::Web::WebRequestSystem& web, const std::function<bool()>& done)
{
    for (int round = 0; round < 400; ++round) {
        web.Poll();
        if (done()) {
            return true;
        }
        web.WaitForActivity(std::chrono::milliseconds(10));
    }
    return done();
}

} // namespace Fuzz
