#pragma once

#include "engine/web/WebRequestSystem.hpp"

#include <chrono>
#include <functional>

namespace TestCommon {

/// Runs frames until done() holds: each round polls the facility, runs the extra per-frame work (a core
/// frame tick, for instance) and, when still not done, waits briefly inside curl for socket activity.
/// The number of rounds bounds the whole wait (about ten seconds by default). Returns done().
inline bool PumpUntil(Engine::Web::WebRequestSystem& web, const std::function<bool()>& done,
                      const std::function<void()>& frame = {}, int maxRounds = 500)
{
    for (int round = 0; round < maxRounds; ++round) {
        web.Poll();
        if (frame) {
            frame();
        }
        if (done()) {
            return true;
        }
        web.WaitForActivity(std::chrono::milliseconds(20));
    }
    return done();
}

} // namespace TestCommon
