#pragma once

#include <cstdint>

namespace Quillhaven::QuillCore::Utils {

class Mask {
public:
    /// True when every bit of value is set in mask.
    static bool CheckContainsInMask(std::int32_t mask, std::int32_t value) { return (mask & value) == value; }
    /// The float mask is truncated toward zero first (NaN gives 0, values beyond the range saturate).
    static bool CheckContainsInMask(float mask, std::int32_t value);
    static std::int32_t GetOrMask(std::int32_t mask, std::int32_t value) { return mask | value; }
    /// Signed form: the common bits read as a number must be positive, so a shared sign bit alone is false.
    static bool CheckMasksIntersection(std::int32_t mask1, std::int32_t mask2) { return (mask1 & mask2) > 0; }
    static bool CheckMasksIntersection(std::uint32_t mask1, std::uint32_t mask2) { return (mask1 & mask2) != 0; }
};

} // namespace Quillhaven::QuillCore::Utils
