#pragma once

#include <cstddef>
#include <string>
#include <vector>

/// The shipped level with the most walls, units and bushes of a chapter.
struct BusiestLevel {
    std::string chapter;
    std::string levelId;
    std::size_t pieces = 0;
};

std::vector<BusiestLevel> BusiestLevels();

/// The level scene's first frame, cold and warm, for that level: "BM_LevelScene_FirstFrameCold/<chapter>"
/// and "BM_LevelScene_FirstFrameWarm/<chapter>", each with the counter "first_frame_median_ms".
void RegisterFirstFrameBenchmarks(const BusiestLevel& level);
