/*
 * Turns a float mask into a 32-bit integer without an out-of-range cast, then leaves the bit test
 * to the integer overload.
 */
#include "core/utils/Mask.hpp"

#include <cmath>
#include <limits>

namespace Quillhaven::QuillCore::Utils {

bool Mask::CheckContainsInMask(float mask, std::int32_t value)
{
    std::int32_t whole = 0;
    if (std::isnan(mask)) {
        whole = 0;
    } else if (mask >= 2147483648.0f) {
        // 2147483648.0f is exactly 2^31, one past the largest int32, so the final cast stays in
        // range.
        whole = std::numeric_limits<std::int32_t>::max();
    } else if (mask <= -2147483648.0f) {
        whole = std::numeric_limits<std::int32_t>::min();
    } else {
        whole = static_cast<std::int32_t>(mask);
    }
    return CheckContainsInMask(whole, value);
}

} // namespace Quillhaven::QuillCore::Utils
