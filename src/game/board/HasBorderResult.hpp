#pragma once

/// Answer of the wall and unit tests: HasBorder puts the wall id in LineId (-1 for none), HasUnit 0 for a hit
/// and -1 for a miss.
struct HasBorderResult {
    HasBorderResult() = default;
    HasBorderResult(bool hasIntersection, int lineId) : HasIntersection(hasIntersection), LineId(lineId) {}

    bool HasIntersection = false;
    int LineId = -1;
};
