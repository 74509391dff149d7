#pragma once

#include <cstdint>

namespace Engine {

/// Clock readings of the current frame. Game time is scaled by timeScale; real time is not.
struct Time {
    float deltaTime = 0;          ///< game seconds since the previous frame
    float unscaledDeltaTime = 0;  ///< real seconds since the previous frame
    double time = 0;              ///< game seconds since the runtime started
    double realtimeSinceStartup = 0;
    float timeScale = 1;
    std::int64_t frameCount = 0;  ///< number of the frame being run (1 for the first)
};

} // namespace Engine
