/*
 * Holds compile-time board constants, among them a 34 by 40 grid.
 */
#pragma once

struct GameConstants {
    static constexpr int GridW = 34;
    static constexpr int GridH = 40;
    static constexpr float GridDencity = 0.25f;
    static constexpr float PerspectiveCorrectionFactor = 3.0f;
};
